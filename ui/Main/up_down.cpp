// The arrows draw themselves as two small buttons, one above the other.
#include "up_down.h"

#include "core/ansi_text.h"
#include "core/integer_text.h"
#include "ui/qt_ansi.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>
#include <exception>

namespace quarvel::ui {

TUpDown::TUpDown(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TUpDown::setBuddy(QLineEdit* buddy)
{
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    if (m_buddy)
        m_buddy->installEventFilter(this);
}

void TUpDown::setPosition(int value)
{
    m_position = std::clamp(value, m_min, m_max);
}

void TUpDown::syncFromBuddy()
{
    // The buddy's text is free; a number in it becomes the position, anything else leaves it.
    if (!m_buddy)
        return;
    if (auto value = core::tryStrToInt(fromQt(m_buddy->text())))
        setPosition(*value);
}

void TUpDown::step(int direction)
{
    if (!isEnabled())
        return;
    syncFromBuddy();
    const int target = std::clamp(m_position + direction * m_increment, m_min, m_max);
    if (target == m_position)
        return;
    bool allowChange = true;
    std::exception_ptr failure;
    if (OnChanging) {
        try {
            OnChanging(allowChange, target);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (allowChange || failure) {
        m_position = target;
        if (m_buddy)
            m_buddy->setText(QString::number(m_position));
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TUpDown::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int half = height() / 2;
    const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    for (int i = 0; i < 2; ++i) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = halves[i];
        if (m_pressed == (i == 0 ? 1 : -1))
            option.state |= QStyle::State_Sunken;
        else
            option.state |= QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
        QStyleOption arrow = option;
        arrow.rect = halves[i].adjusted(3, 2, -3, -2);
        style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                               &arrow, &painter, this);
    }
}

void TUpDown::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = event->position().y() < height() / 2.0 ? 1 : -1;
    update();
    step(m_pressed);
}

void TUpDown::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed = 0;
    update();
}

void TUpDown::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        step(1);
    else if (event->key() == Qt::Key_Down)
        step(-1);
    else
        QWidget::keyPressEvent(event);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            step(key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUpDown::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace quarvel::ui
