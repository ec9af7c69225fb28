// Centred lines in a framed page: a certificate is read from across a room, not studied.
#include "certificates_pdf.h"

#include "pdf_pages.h"

#include <QPainter>
#include <QPdfWriter>

namespace quarvel::board {
namespace {

QFont certificateFont(int points, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

void paintCertificate(QPainter& painter, const QString& title, const Certificate& certificate)
{
    const QRect page = painter.viewport();
    painter.setPen(QPen(QColor(150, 30, 30), page.width() / 200));
    painter.drawRect(page.adjusted(page.width() / 100, page.width() / 100, -page.width() / 100,
                                   -page.width() / 100));
    painter.setPen(Qt::black);
    const struct
    {
        QString text;
        QFont font;
        int fromTop; ///< the line's centre, in hundredths of the page's height
    } lines[] = {
        {QStringLiteral("荣誉证书"), certificateFont(40, true), 18},
        {title, certificateFont(18), 32},
        {QString::fromStdString(certificate.name), certificateFont(32, true), 48},
        {QStringLiteral("第 %1 名").arg(certificate.place), certificateFont(28, true), 62},
        {QStringLiteral("得分 %1").arg(certificate.score), certificateFont(18), 74},
        {QString::fromStdString(certificate.date), certificateFont(16), 86},
    };
    for (const auto& line : lines) {
        if (line.text.isEmpty())
            continue;
        painter.setFont(line.font);
        const int height = page.height() / 8;
        painter.drawText(
            QRect(0, page.height() * line.fromTop / 100 - height / 2, page.width(), height),
            Qt::AlignCenter, line.text);
    }
}

} // namespace

void writeCertificatesPdf(const std::string& path, const QString& title,
                          const std::vector<Certificate>& certificates)
{
    const PdfLayout layout{QPageLayout::Landscape, 15,
                           title.isEmpty() ? QStringLiteral("荣誉证书") : title};
    writePdfFile(path, layout, [&](QPdfWriter& pdf) {
        return paintEachPage(pdf, certificates.size(), certificateFont(16), Qt::AlignCenter,
                             [&](QPainter& painter, std::size_t i) {
                                 paintCertificate(painter, title, certificates[i]);
                             });
    });
}

} // namespace quarvel::board
