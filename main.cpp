#include "AppController.h"
#include "CommandHandler.h"

#include "platform/Application.h"
#include "platform/CommandClient.h"
#include "platform/CommandServer.h"
#include "platform/Log.h"
#include "platform/SingleInstance.h"
#include "platform/UserDefaults.h"
#include "platform/desktop/DesktopBackend.h"

#include <QCommandLineParser>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <variant>

namespace {

const platform::LogCategory logInstance("instance");

constexpr int exitUnreachable = 1;
constexpr int exitUsage = 2;

// How long a launch waits for the running Zub's answer. A drag under way
// holds commands back until the button is released.
constexpr double answerTimeout = 10;
// A Zub that has just taken the lock may not listen yet.
constexpr double listenGrace = 3;
constexpr auto retryPause = std::chrono::milliseconds(50);
// How long `--quit` waits for the running Zub to be gone.
constexpr double quitWait = 10;
// Rounds of "the holder went away, take its place" before giving up.
constexpr int lockAttempts = 3;

constexpr const char* helpText =
    "Usage: zub [OPTION]\n"
    "Notes on the desktop that stack under a head and fall down the screen.\n"
    "Without an option, starts Zub, or brings the Zub already running to the front.\n"
    "\n"
    "  --new-note [TEXT]  make a new note, as a click on the head does; with TEXT\n"
    "                     the note takes it and is saved at once, without it the\n"
    "                     editor opens on the note. Starts Zub if none runs.\n"
    "  --quit             quit the running Zub, saving first\n"
    "  -h, --help         show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "A TEXT that starts with '-' follows '--': zub --new-note -- '-1 milk'\n";

constexpr const char* usageLine = "Usage: zub [--new-note [TEXT] | --quit | --help | --version]\n";

struct Options {
    enum class Action { Launch, NewNote, Quit, Help, Version };
    Action action = Action::Launch;
    std::optional<std::string> text;
};

// The options, or what is wrong with them.
std::variant<Options, std::string> parseOptions(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const QCommandLineOption newNote("new-note");
    const QCommandLineOption quit("quit");
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version("version");
    parser.addOptions({newNote, quit, help, version});
    parser.addPositionalArgument("TEXT", "the new note's text", "[TEXT]");
    // "-1 milk" is one unknown option, not the six of its letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser.parse(arguments)) {
        std::string error = parser.errorText().toStdString();
        if (parser.isSet(newNote) && !parser.unknownOptionNames().isEmpty())
            error += " A TEXT that starts with '-' follows '--': zub --new-note -- '-1 milk'";
        return error;
    }

    Options options;
    if (parser.isSet(help)) {
        options.action = Options::Action::Help;
        return options;
    }
    if (parser.isSet(version)) {
        options.action = Options::Action::Version;
        return options;
    }
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(newNote) && parser.isSet(quit))
        return std::string("--new-note and --quit cannot be given together");
    if (!parser.isSet(newNote) && !positional.isEmpty())
        return "unexpected argument '" + positional.first().toStdString() + "'";
    if (positional.size() > 1)
        return std::string("--new-note takes one TEXT; put the text in quotes");
    if (parser.isSet(quit)) {
        options.action = Options::Action::Quit;
    } else if (parser.isSet(newNote)) {
        options.action = Options::Action::NewNote;
        if (!positional.isEmpty()) {
            options.text = positional.first().toStdString();
            if (options.text->size() > platform::CommandProtocol::maxTextSize())
                return "TEXT is longer than " + std::to_string(platform::CommandProtocol::maxTextSize()) + " bytes";
        }
    }
    return options;
}

platform::CommandRequest requestFor(const Options& options)
{
    switch (options.action) {
    case Options::Action::NewNote:
        return {platform::CommandRequest::Kind::NewNote, options.text};
    case Options::Action::Quit:
        return {platform::CommandRequest::Kind::Quit, std::nullopt};
    default:
        return {platform::CommandRequest::Kind::Activate, std::nullopt};
    }
}

double secondsNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string runningZub(const platform::SingleInstance& instance)
{
    const pid_t pid = instance.holderPid();
    return pid ? "Zub (process " + std::to_string(pid) + ")" : std::string("Zub");
}

int reportAnswer(const platform::SingleInstance& instance, const Options& options, const platform::CommandReply& reply)
{
    // A quit that could not save still quits: wait for it, then say so.
    const bool quitUnsaved = !reply.ok && options.action == Options::Action::Quit;
    if (!reply.ok && !quitUnsaved) {
        platform::logWarning(logInstance, "the running " + runningZub(instance) + " refused: " + reply.message);
        return exitUnreachable;
    }
    if (options.action == Options::Action::Launch) {
        platform::logWarning(logInstance, runningZub(instance) + " is already running; it was asked to come to the front");
    } else if (options.action == Options::Action::Quit) {
        // Done when it is gone, so that what follows finds everything saved.
        const double giveUp = secondsNow() + quitWait;
        while (instance.isHeldElsewhere()) {
            if (secondsNow() > giveUp) {
                platform::logWarning(logInstance, runningZub(instance) + " was asked to quit but still runs");
                return exitUnreachable;
            }
            std::this_thread::sleep_for(retryPause);
        }
    }
    if (quitUnsaved) {
        platform::logWarning(logInstance, runningZub(instance) + " " + reply.message);
        return exitUnreachable;
    }
    return 0;
}

// Hands the command to the Zub that holds the lock. None when that one has
// gone meanwhile, so that this launch takes its place.
std::optional<int> tellRunningZub(const platform::SingleInstance& instance, const Options& options)
{
    const platform::CommandRequest request = requestFor(options);
    const double giveUp = secondsNow() + listenGrace;
    for (;;) {
        std::filesystem::path path = instance.holderSocketPath();
        if (path.empty())
            path = instance.socketPath();
        const auto outcome = platform::CommandClient::send(path, request, answerTimeout);
        using Status = platform::CommandClient::Outcome::Status;
        if (outcome.status == Status::Answered)
            return reportAnswer(instance, options, outcome.reply);
        if (outcome.status == Status::Failed) {
            platform::logWarning(logInstance, "cannot reach the running " + runningZub(instance) + ": " + outcome.error);
            return exitUnreachable;
        }
        if (!instance.isHeldElsewhere())
            return std::nullopt;
        if (secondsNow() > giveUp) {
            platform::logWarning(logInstance, runningZub(instance) + " runs but does not answer: " + outcome.error);
            return exitUnreachable;
        }
        std::this_thread::sleep_for(retryPause);
    }
}

int runZub(std::unique_ptr<platform::CommandServer> server, const Options& options, char* program)
{
    // Qt sees no argument of ours: a note's text must not turn into one of
    // its own options.
    int qtArgc = 1;
    char* qtArgv[] = {program, nullptr};
    platform::Application app(platform::createDesktopBackend(qtArgc, qtArgv));
    // What the main interface file does: one controller, the application's delegate.
    AppController controller;
    app.setDelegate(&controller);
    if (server) {
        server->serve(app.mainRunLoop(), [&controller](const platform::CommandRequest& request) {
            return CommandHandler::perform(controller, request);
        });
    }
    if (options.action == Options::Action::NewNote) {
        // Once launching has finished and the saved notes are back.
        platform::Timer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
            0, [&controller, text = options.text] { controller.addNote(text); }, false);
    }
    app.run();
    // It watches the backend's loop, which goes with the application.
    server.reset();
    return 0;
}

}

int main(int argc, char** argv)
{
    auto parsed = parseOptions(argc, argv);
    if (const std::string* error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "zub: %s\n%sTry 'zub --help' for more.\n", error->c_str(), usageLine);
        return exitUsage;
    }
    const Options options = std::get<Options>(parsed);
    if (options.action == Options::Action::Help) {
        std::fputs(helpText, stdout);
        return 0;
    }
    if (options.action == Options::Action::Version) {
        std::printf("zub %s\n", ZUB_VERSION);
        return 0;
    }

    platform::SingleInstance instance(platform::UserDefaults::defaultFilePath().parent_path());
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        switch (instance.acquire()) {
        case platform::SingleInstance::Lock::Acquired: {
            if (options.action == Options::Action::Quit) {
                platform::logWarning(logInstance, "Zub is not running");
                return 0;
            }
            auto server = std::make_unique<platform::CommandServer>(instance.socketPath());
            if (!server->isListening()) {
                platform::logWarning(logInstance, "later launches cannot reach this Zub: " + server->error());
                server.reset();
            }
            return runZub(std::move(server), options, argv[0]);
        }
        case platform::SingleInstance::Lock::Failed:
            // Without the lock a second Zub could run on the same notes,
            // which is what the lock is there to prevent.
            platform::logWarning(logInstance, options.action == Options::Action::Quit
                                                  ? "cannot tell whether Zub runs: " + instance.error()
                                                  : "cannot make sure only one Zub runs: " + instance.error());
            return exitUnreachable;
        case platform::SingleInstance::Lock::HeldElsewhere:
            if (std::optional<int> status = tellRunningZub(instance, options))
                return *status;
            break;
        }
    }
    platform::logWarning(logInstance, "Zub keeps starting and ending; try again");
    return exitUnreachable;
}
