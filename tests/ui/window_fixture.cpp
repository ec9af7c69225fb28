// The shared pieces of the window tests.
#include "window_fixture.h"

#include "core/ansi_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>

namespace quarvel::testing {

RecordingPresenter& presenter()
{
    static RecordingPresenter recording;
    return recording;
}

ProgramFolder::ProgramFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-ui-XXXXXX").string();
    m_path = ::mkdtemp(pattern.data());
    for (int n = 0; n < 10; ++n)
        writeAnsi("Text/Text" + std::to_string(n) + ".txt", QStringLiteral("范文%1号abc").arg(n));
    writeAnsi("zvNote.txt", QStringLiteral("测试说明"));
}

ProgramFolder::~ProgramFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string ProgramFolder::folder() const
{
    return m_path + "/";
}

std::string ProgramFolder::path(const std::string& name) const
{
    return m_path + "/" + name;
}

void ProgramFolder::writeAnsi(const std::string& name, const QString& utf8) const
{
    writeBytes(name, ansiBytes(utf8));
}

void ProgramFolder::writeBytes(const std::string& name, const QByteArray& bytes) const
{
    const QString file = QString::fromStdString(path(name));
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

QByteArray ProgramFolder::read(const std::string& name) const
{
    QFile in(QString::fromStdString(path(name)));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

QByteArray ansiBytes(const QString& text)
{
    return QByteArray::fromStdString(core::ansiFromUtf8(text.toStdString()));
}

} // namespace quarvel::testing
