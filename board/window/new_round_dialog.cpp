// The files are read when the organiser presses OK, so that what goes to the server is what
// the files hold then; the server checks the rest (the seats of the roster, the start).
#include "new_round_dialog.h"

#include "board/source_files.h"
#include "core/test_length.h"
#include "core/text_file.h"
#include "frame/dialogs.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <exception>
#include <limits>

namespace quarvel::board {
namespace {

QWidget* withBrowse(QWidget* parent, QLineEdit* edit, const QString& caption, const QString& filter)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    edit->setParent(row);
    layout->addWidget(edit, 1);
    auto* browse = new QPushButton(QStringLiteral("浏览..."), row);
    QObject::connect(browse, &QPushButton::clicked, row, [=] {
        const QString file = QFileDialog::getOpenFileName(row, caption, edit->text(), filter);
        if (!file.isEmpty())
            edit->setText(file);
    });
    layout->addWidget(browse);
    return row;
}

} // namespace

NewRoundDialog::NewRoundDialog(std::int64_t clockOffsetMs, QWidget* parent)
    : QDialog(parent), m_clockOffsetMs(clockOffsetMs)
{
    setWindowTitle(QStringLiteral("新建比赛轮次"));
    auto* form = new QFormLayout(this);
    m_title = new QLineEdit(this);
    m_title->setMaxLength(static_cast<int>(hall::kLongestRoundTitle));
    m_title->setPlaceholderText(QStringLiteral("如: 初赛 第一轮"));
    form->addRow(QStringLiteral("标题:"), m_title);
    m_sample = new QLineEdit;
    form->addRow(QStringLiteral("范文文件:"),
                 withBrowse(this, m_sample, QStringLiteral("范文文件 (纯文本或 RTF)"),
                            QStringLiteral("范文 (*.txt *.rtf);;所有文件 (*)")));
    m_minutes = new QSpinBox(this);
    m_minutes->setRange(1, std::min<int>(core::kLongestTestMinutes, 24 * 60));
    m_minutes->setValue(10);
    m_minutes->setSuffix(QStringLiteral(" 分钟"));
    form->addRow(QStringLiteral("时长:"), m_minutes);
    m_now = new QRadioButton(QStringLiteral("立即开始"), this);
    m_at = new QRadioButton(QStringLiteral("定时开始:"), this);
    m_now->setChecked(true);
    m_startTime = new QDateTimeEdit(QDateTime::currentDateTime().addSecs(600), this);
    m_startTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_startTime->setCalendarPopup(true);
    m_startTime->setEnabled(false);
    connect(m_at, &QRadioButton::toggled, m_startTime, &QWidget::setEnabled);
    auto* start = new QWidget(this);
    auto* startRow = new QHBoxLayout(start);
    startRow->setContentsMargins(0, 0, 0, 0);
    startRow->addWidget(m_now);
    startRow->addWidget(m_at);
    startRow->addWidget(m_startTime, 1);
    form->addRow(QStringLiteral("开始:"), start);
    m_roster = new QLineEdit;
    m_roster->setPlaceholderText(QStringLiteral("可不填: 座位,姓名,组别 的 CSV 文件"));
    form->addRow(QStringLiteral("名单 (可选):"),
                 withBrowse(this, m_roster, QStringLiteral("名单 (CSV: 座位,姓名,组别)"),
                            QStringLiteral("CSV (*.csv);;所有文件 (*)")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("创建"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &NewRoundDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    resize(560, sizeHint().height());
}

std::optional<NewRound> NewRoundDialog::round() const
{
    const auto refuse = [](const QString& why) {
        frame::ShowMessage(why);
        return std::nullopt;
    };
    NewRound round;
    const QString title = m_title->text().trimmed();
    if (title.isEmpty())
        return refuse(QStringLiteral("请填写这一轮的标题"));
    round.plan.title = title.toStdString();
    const QString samplePath = m_sample->text().trimmed();
    if (samplePath.isEmpty())
        return refuse(QStringLiteral("请选择范文文件"));
    std::string error;
    if (!readRegularFile(samplePath.toStdString(), round.plan.sampleBytes, error,
                         core::kLargestTextFile + 1))
        return refuse(QStringLiteral("无法读取范文文件 %1: %2")
                          .arg(samplePath, QString::fromStdString(error)));
    if (round.plan.sampleBytes.size() > core::kLargestTextFile)
        return refuse(QStringLiteral("范文文件 %1 太大: 最多 %2 MB")
                          .arg(samplePath)
                          .arg(core::kLargestTextFile >> 20));
    try {
        if (core::textFromFileBytes(round.plan.sampleBytes).text.empty())
            return refuse(QStringLiteral("范文文件 %1 没有文字").arg(samplePath));
    } catch (const std::exception&) {
        return refuse(QStringLiteral("范文文件 %1 不是可读的文本或 RTF 文件").arg(samplePath));
    }
    round.plan.sampleName = QFileInfo(samplePath).fileName().toStdString();
    round.plan.minutes = m_minutes->value();
    if (m_at->isChecked())
        round.plan.startsAtMs = m_startTime->dateTime().toMSecsSinceEpoch() + m_clockOffsetMs;
    const QString rosterPath = m_roster->text().trimmed();
    if (!rosterPath.isEmpty()) {
        if (!readRegularFile(rosterPath.toStdString(), round.rosterCsv, error,
                             core::kLargestTextFile + 1))
            return refuse(QStringLiteral("无法读取名单文件 %1: %2")
                              .arg(rosterPath, QString::fromStdString(error)));
        if (round.rosterCsv.empty())
            return refuse(QStringLiteral("名单文件 %1 是空的").arg(rosterPath));
    }
    return round;
}

void NewRoundDialog::accept()
{
    if (std::optional<NewRound> taken = round()) {
        m_accepted = std::move(*taken);
        QDialog::accept();
    }
}

} // namespace quarvel::board
