// Qt Charts: two value axes per chart, the second on the right.
#include "board_charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>

namespace quarvel::board {
namespace {

QChartView* viewOf(QChart* chart, QWidget* parent)
{
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(640, 400);
    return view;
}

} // namespace

QWidget* testChart(const BoardRow& test, QWidget* parent)
{
    if (test.typedEvery10s.empty())
        return nullptr;
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("%1 的本次测试").arg(QString::fromStdString(test.name)));

    auto* typed = new QLineSeries;
    typed->setName(QStringLiteral("已输入 (字节)"));
    typed->append(0, 0);
    for (std::size_t i = 0; i < test.typedEvery10s.size(); ++i)
        typed->append(static_cast<double>(i + 1) / 6.0, static_cast<double>(test.typedEvery10s[i]));

    auto* perMinute = new QBarSet(QStringLiteral("每分钟输入 (字节)"));
    QStringList minutes;
    std::int64_t before = 0;
    for (std::size_t end = 6; end <= test.typedEvery10s.size(); end += 6) {
        const std::int64_t now = test.typedEvery10s[end - 1];
        *perMinute << static_cast<double>(now - before);
        minutes << QString::number(end / 6);
        before = now;
    }
    auto* bars = new QBarSeries;
    bars->append(perMinute);

    chart->addSeries(bars);
    chart->addSeries(typed);
    auto* minuteAxis = new QBarCategoryAxis;
    minuteAxis->append(minutes);
    minuteAxis->setTitleText(QStringLiteral("分钟"));
    auto* timeAxis = new QValueAxis;
    timeAxis->setRange(0, static_cast<double>(test.typedEvery10s.size()) / 6.0);
    timeAxis->setVisible(false);
    auto* bytesAxis = new QValueAxis;
    bytesAxis->setTitleText(QStringLiteral("字节"));
    bytesAxis->setRange(0,
                        std::max<double>(1, static_cast<double>(test.typedEvery10s.back())) * 1.1);
    bytesAxis->applyNiceNumbers();
    bytesAxis->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(minuteAxis, Qt::AlignBottom);
    chart->addAxis(timeAxis, Qt::AlignBottom);
    chart->addAxis(bytesAxis, Qt::AlignLeft);
    bars->attachAxis(minuteAxis);
    bars->attachAxis(bytesAxis);
    typed->attachAxis(timeAxis);
    typed->attachAxis(bytesAxis);
    return viewOf(chart, parent);
}

QWidget* typistChart(const std::vector<BoardRow>& tests, QWidget* parent)
{
    std::vector<const BoardRow*> kept;
    for (const BoardRow& t : tests)
        if (t.speed && t.accuracy)
            kept.push_back(&t);
    std::sort(kept.begin(), kept.end(),
              [](const BoardRow* a, const BoardRow* b) { return a->finishedUtc < b->finishedUtc; });
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("%1 的成绩走势")
                        .arg(tests.empty() ? QString() : QString::fromStdString(tests[0].name)));
    auto* speed = new QLineSeries;
    speed->setName(QStringLiteral("速度 (字/分)"));
    auto* accuracy = new QLineSeries;
    accuracy->setName(QStringLiteral("正确率 (%)"));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        speed->append(static_cast<double>(i + 1), *kept[i]->speed);
        accuracy->append(static_cast<double>(i + 1), *kept[i]->accuracy * 100);
    }
    chart->addSeries(speed);
    chart->addSeries(accuracy);
    auto* testAxis = new QValueAxis;
    testAxis->setTitleText(QStringLiteral("第几次测试"));
    testAxis->setLabelFormat(QStringLiteral("%d"));
    // A tick at every whole test (every few, for many): "1 1 1 1 2" came of ticks between them.
    const int count = std::max(2, static_cast<int>(kept.size()));
    testAxis->setRange(1, count);
    testAxis->setTickType(QValueAxis::TicksDynamic);
    testAxis->setTickAnchor(1);
    testAxis->setTickInterval(std::max(1, (count + 9) / 10));
    auto* speedAxis = new QValueAxis;
    speedAxis->setTitleText(QStringLiteral("字/分"));
    double fastest = 1;
    for (const BoardRow* t : kept)
        fastest = std::max(fastest, *t->speed);
    speedAxis->setRange(0, fastest * 1.1);
    speedAxis->applyNiceNumbers(); // ticks at round speeds, not at 442.2
    speedAxis->setLabelFormat(QStringLiteral("%d"));
    auto* accuracyAxis = new QValueAxis;
    accuracyAxis->setTitleText(QStringLiteral("%"));
    accuracyAxis->setRange(0, 100);
    chart->addAxis(testAxis, Qt::AlignBottom);
    chart->addAxis(speedAxis, Qt::AlignLeft);
    chart->addAxis(accuracyAxis, Qt::AlignRight);
    speed->attachAxis(testAxis);
    speed->attachAxis(speedAxis);
    accuracy->attachAxis(testAxis);
    accuracy->attachAxis(accuracyAxis);
    return viewOf(chart, parent);
}

} // namespace quarvel::board
