// The results file and the program folder on Windows: the lock between processes, a folder
// named in Chinese, and a replacement that keeps the file as it was.
#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/platform/win32/wide_text.h"
#include "core/program_files.h"
#include "core/program_folder.h"
#include "core/results_file.h"
#include "tests/support/results_writers.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace quarvel::core;
using quarvel::core::platform::wideFromUtf8;
using quarvel::testing::crowdedResults;
using quarvel::testing::expectEveryEntryOnce;
using quarvel::testing::TempFolder;

namespace {

/** The writer child lies beside the tests: the build puts both in one folder. */
std::string writerChild()
{
    return programFolder() + "results_writer_child.exe";
}

/** One argument quoted as CommandLineToArgvW splits it again (no quotes in our arguments). */
std::wstring quoted(const std::string& utf8)
{
    return L"\"" + wideFromUtf8(utf8) + L"\"";
}

/** Starts a program with arguments given in UTF-8; its handle, to wait for. */
HANDLE start(const std::string& program, const std::vector<std::string>& arguments)
{
    std::wstring commandLine = quoted(program);
    for (const std::string& argument : arguments)
        commandLine += L" " + quoted(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(wideFromUtf8(program).c_str(), commandLine.data(), nullptr, nullptr,
                          FALSE, 0, nullptr, nullptr, &startup, &process))
        return nullptr;
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

/** Waits for the program to end; its exit code. */
DWORD finish(HANDLE process)
{
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return code;
}

/** The file a path names, as the file system numbers it. */
std::uint64_t fileIndex(const std::wstring& path)
{
    const HANDLE file =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    return known ? (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow : 0;
}

std::size_t filesIn(const std::string& folder)
{
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(
             std::u8string(reinterpret_cast<const char8_t*>(folder.data()), folder.size()))))
        ++files;
    return files;
}

TEST(WindowsFiles, WritersInSeveralProcessesLoseNoEntry)
{
    constexpr int kWriters = 6;
    constexpr int kNames = 10;
    TempFolder folder;
    const std::string path = folder.path("Note.ini");
    const std::string base = crowdedResults();
    folder.write("Note.ini", base);

    std::vector<HANDLE> writers;
    for (int w = 0; w < kWriters; ++w) {
        const HANDLE writer = start(writerChild(), {path, "--names", "W" + std::to_string(w) + "N",
                                                    std::to_string(kNames)});
        ASSERT_NE(writer, nullptr) << ::GetLastError();
        writers.push_back(writer);
    }
    for (const HANDLE writer : writers)
        EXPECT_EQ(finish(writer), 0u);

    expectEveryEntryOnce(folder.read("Note.ini"), base, kWriters, kNames);
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_EQ(filesIn(folder.folder()), 1u) << "no scratch file is left";
}

TEST(WindowsFiles, AProgramFolderNamedInChineseHoldsItsFiles)
{
    TempFolder folder;
    const std::string programName = "打字测试 考场一";
    folder.write(programName + "/Text/Text1.txt", ansiFromUtf8("春眠不觉晓"));
    const std::string programFolderPath = folder.path(programName) + "/";
    const std::string copy = programFolderPath + "results_writer_child.exe";
    ASSERT_TRUE(::CopyFileW(wideFromUtf8(writerChild()).c_str(), wideFromUtf8(copy).c_str(), TRUE));

    // The program finds its own folder by the name it has, and stores its record there.
    EXPECT_EQ(finish(start(copy, {"--own-folder", "张三", "12;34;0;1"})), 0u);
    EXPECT_EQ(folder.read(programName + "/Note.ini"),
              "[" + messages::resultsSection() + "]\r\n" + ansiFromUtf8("张三") + "=12;34;0;1\r\n");

    const ProgramFiles files(programFolderPath);
    EXPECT_EQ(files.loadSample(1).text, ansiFromUtf8("春眠不觉晓"));
    EXPECT_EQ(files.sampleDigest(1).size(), 64u);
    files.storeRecord("A01", "1;1;0;1");
    EXPECT_NE(folder.read(programName + "/Note.ini").find("\r\nA01=1;1;0;1\r\n"),
              std::string::npos);
}

TEST(WindowsFiles, TheReplacementKeepsTheFileAsItWas)
{
    TempFolder folder;
    const std::string section = ansiFromUtf8("成绩记录");
    folder.write("Note.ini", "[" + section + "]\r\nA01=1\r\n");
    // What a killed writer leaves behind goes with the next write.
    folder.write(scratchPrefix("Note.ini") + "abc123", "half a file");
    const std::wstring path = wideFromUtf8(folder.path("Note.ini"));
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));

    writeProfileString(folder.path("Note.ini"), section, "A02", "2");
    EXPECT_EQ(folder.read("Note.ini"), "[" + section + "]\r\nA01=1\r\nA02=2\r\n");
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN))
        << "the attributes stay";
    EXPECT_EQ(filesIn(folder.folder()), 1u);

    // A file with a second name is written in place: both names keep showing one file.
    const std::wstring link = wideFromUtf8(folder.path("Copy.ini"));
    ASSERT_TRUE(::CreateHardLinkW(link.c_str(), path.c_str(), nullptr));
    const std::uint64_t linkedFile = fileIndex(path);
    writeProfileString(folder.path("Note.ini"), section, "A03", "3");
    EXPECT_EQ(fileIndex(path), linkedFile);
    EXPECT_EQ(folder.read("Copy.ini"), "[" + section + "]\r\nA01=1\r\nA02=2\r\nA03=3\r\n");
    EXPECT_EQ(folder.read("Copy.ini"), folder.read("Note.ini"));
}

TEST(WindowsFiles, AFileHeldByAnotherProgramFailsAfterTheWait)
{
    TempFolder folder;
    folder.write("Note.ini", "");
    // Another program holding the file open without sharing it, as some editors do.
    const HANDLE held =
        ::CreateFileW(wideFromUtf8(folder.path("Note.ini")).c_str(), GENERIC_READ | GENERIC_WRITE,
                      0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
        writeProfileString(folder.path("Note.ini"), "S", "A01", "1",
                           std::chrono::milliseconds(200));
        ADD_FAILURE() << "written";
    } catch (const EIniFileError& error) {
        EXPECT_EQ(error.message(), "Unable to write to " + ansiFromUtf8(folder.path("Note.ini")));
    }
    ::CloseHandle(held);
    writeProfileString(folder.path("Note.ini"), "S", "A01", "1", std::chrono::milliseconds(200));
    EXPECT_EQ(folder.read("Note.ini"), "[S]\r\nA01=1\r\n");
}

} // namespace
