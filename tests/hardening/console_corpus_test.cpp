// Every key sequence in the console fuzzer's corpus, the ones that once broke
// something among them, played into a fresh console window and checked the way
// the fuzzer checks them: the log holds the lines it was given, save writes
// exactly those, and a save that fails leaves the log and the command field alone.
// Each sequence is a test of its own, named after its file, so that one broken
// promise fails that sequence and the others still run.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cctype>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "fuzz/console_keys.h"
#include "qt_files.h"

namespace {

marlin::fuzzing::CatchingApplication* app = nullptr;

std::vector<std::string> corpusFiles() {
    std::vector<std::string> names;
    for (const QString& name : QDir(MARLIN_CONSOLE_CORPUS).entryList(QDir::Files, QDir::Name)) {
        names.push_back(name.toStdString());
    }
    return names;
}

// Test names take letters, digits and underscores only.
std::string testName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

class ConsoleCorpus : public testing::TestWithParam<std::string> {};

TEST(ConsoleCorpusFolder, HoldsSequences) { EXPECT_FALSE(corpusFiles().empty()) << MARLIN_CONSOLE_CORPUS; }

TEST_P(ConsoleCorpus, PlaysAsPromised) {
    QFile input(QDir(MARLIN_CONSOLE_CORPUS).filePath(QString::fromStdString(GetParam())));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    const QByteArray keys = input.readAll();

    // save writes into the working folder: a fresh one for each sequence.
    marlin::testing::WorkingFolder folder;
    ASSERT_TRUE(folder.entered());
    marlin::testing::ConsoleWindow console;
    marlin::fuzzing::ConsolePlayer player(console, *app, marlin::fuzzing::OnBroken::Throw);
    try {
        player.play(reinterpret_cast<const uint8_t*>(keys.constData()), static_cast<std::size_t>(keys.size()));
    } catch (const marlin::fuzzing::BrokenPromise& broken) {
        ADD_FAILURE() << "console: " << broken.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ConsoleCorpus, testing::ValuesIn(corpusFiles()), testName);

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Also when the tests are only listed, which needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    marlin::fuzzing::CatchingApplication application(argc, argv);
    app = &application;
    return RUN_ALL_TESTS();
}
