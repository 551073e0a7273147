#include "app/CommandLine.h"

#include "settings/VersionInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// What QGuiApplication, QApplication and the platform plugins read from the
// command line themselves; accepted here so that they still reach them.
constexpr const char* kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "display", "geometry", "title", "icon", "name", "visual",
    "style", "stylesheet",
};
constexpr const char* kQtSwitches[] = {"reverse", "widgetcount", "testability", "nograb", "dograb"};

constexpr int kUsageError = 2;

QString VersionLine()
{
    const VersionInfo& version = TheVersionInfo();
    return QStringLiteral("%1 %2.%3.%4.%5\n")
        .arg(QString::fromStdString(version.GetProductName()))
        .arg(version.GetMajor())
        .arg(version.GetMinor())
        .arg(version.GetRelease())
        .arg(version.GetBuild());
}

void Write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv)
{
    if (argc < 1 || !argv || !argv[0])
        return std::nullopt;
    QStringList arguments;
    for (int i = 0; i < argc && argv[i]; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // Qt's options are words after a single dash: -platform, not -p -l -a...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("A desktop IRC client: servers, channels, private queries, DCC and PHP scripting.\n"
                       "Qt's own options (-platform, -style, -qwindowgeometry and the like) are taken too."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name : kQtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtSwitches) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    const bool parsed = parser.parse(arguments);
    if (parsed && !parser.isSet(help) && !parser.isSet(version))
        return std::nullopt;

    // The usage names the program as it was started; the parser takes that
    // from the application object. Only the program name goes in, so Qt
    // reads none of the options here.
    int coreArgc = 1;
    char* coreArgv[] = {argv[0], nullptr};
    const QCoreApplication core(coreArgc, coreArgv);
    if (!parsed) {
        Write(stderr, QCoreApplication::applicationName() + QStringLiteral(": ") + parser.errorText() +
                          QStringLiteral("\n") + parser.helpText());
        return kUsageError;
    }
    Write(stdout, parser.isSet(help) ? parser.helpText() : VersionLine());
    return 0;
}
