// The corner text of the typing window in a hall.
#include "hall_link.h"

#include "frame/dialogs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QResizeEvent>

#include <algorithm>

namespace quarvel::ui {

HallLink::HallLink(const std::string& folder, const std::string& historyPath)
    : m_link(m_loop, folder, historyPath)
{
}

void HallLink::attach(QMainWindow& window, std::function<bool()> testRunning)
{
    m_window = &window;
    const std::optional<hall::StatusText> first = m_link.firstStatus();
    if (first) {
        // In the menu bar's corner, beside the menus: the window's own elements keep their
        // places.
        m_label = new QLabel(window.menuBar());
        m_label->setObjectName(QStringLiteral("HallStatus"));
        m_label->setContentsMargins(0, 0, 8, 0);
        window.menuBar()->setCornerWidget(m_label, Qt::TopRightCorner);
        m_label->setText(QString::fromStdString(first->corner));
        if (!first->tooltip.empty())
            m_label->setToolTip(QString::fromStdString(first->tooltip));
        if (m_link.settingsUsable())
            window.menuBar()->installEventFilter(this);
    }
    m_link.attach(*this, std::move(testRunning));
}

void HallLink::detach()
{
    m_link.detach();
    if (m_window)
        m_window->menuBar()->removeEventFilter(this);
    m_window = nullptr;
    m_label = nullptr;
}

HallLink::~HallLink() = default;

void HallLink::showStatus(const std::string& corner, const std::string& tooltip)
{
    if (!m_label)
        return;
    m_cornerText = QString::fromStdString(corner);
    m_label->setToolTip(QString::fromStdString(tooltip));
    fitCornerText();
}

void HallLink::showMessage(const std::string& text)
{
    frame::ShowMessage(QString::fromStdString(text));
}

void HallLink::fitCornerText()
{
    // The menus keep their room; the corner shortens its text into what is left, and the
    // tooltip holds the whole.
    QMenuBar* bar = m_window->menuBar();
    int menusEnd = 0;
    for (QAction* action : bar->actions())
        if (action->isVisible())
            menusEnd = std::max(menusEnd, bar->actionGeometry(action).right() + 1);
    const QMargins margins = m_label->contentsMargins();
    const int room = bar->width() - menusEnd - margins.left() - margins.right() - 16;
    m_label->setText(
        m_label->fontMetrics().elidedText(m_cornerText, Qt::ElideRight, std::max(room, 0)));
    // The menu bar sizes its corner only when it is itself resized: without this the corner
    // kept the width of its first text and cut every longer one.
    QResizeEvent resized(bar->size(), bar->size());
    m_fitting = true;
    QCoreApplication::sendEvent(bar, &resized);
    m_fitting = false;
}

bool HallLink::eventFilter(QObject* watched, QEvent* event)
{
    // A window resized, not the nudge of fitCornerText() itself.
    if (event->type() == QEvent::Resize && !m_fitting && !m_cornerText.isEmpty())
        fitCornerText();
    return QObject::eventFilter(watched, event);
}

} // namespace quarvel::ui
