// The command line: the options of zozctl and of each command, the start of
// a session (configuration and data folders), and the JSON result.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "Commands.h"
#include "platform/Paths.h"

namespace zozctl {

namespace fs = std::filesystem;

namespace {

// Set as the top-level help's footer in Main.
constexpr const char* kFooter =
    R"(UNIT is IIS1, IIS2, SDS1, SDS2 or EDS (any case) or the node 1, 2, 3, 4 or 7.
Kinds: 1 application, 2 boot, 3 IIS data, 4 SDS data, 5 EDS data.
Words after -- are taken as they are (a pattern text that starts with -).

exit status: 0 done; 1 the unit did not answer or answered otherwise;
2 wrong usage; 3 the network interface could not be opened;
4 a file or set could not be used; 5 a CRC differs from the set's.
poll, unitid and survey exit 1 when no unit answered (poll: none CONNECT);
interfaces exits 1 when there is no LON interface.
survey compares only the parts whose version the store holds, and exits 0
only when every part compared matched and at least one was: 5 when a part
differs, 4 when a stored set cannot be read, 1 when a unit stopped answering
(it is asked nothing more; its parts are "not read"), else 5 when nothing
was compared.
update exits 0 when the car is at the release; 5 when parts differ (after
--dry-run, or after a stop that was not a link failure: a CRC or version
read back differs, Ctrl-C); 1 when a unit did not answer; 3 when the
interface could not be opened; 4 when the release file or a set cannot be
used (every problem is listed, no unit is asked anything).)";

// zozctl's own options, filled by the parse. An empty folder means the program's folder, and an
// empty device keeps the configured one.
struct Global {
    std::string folder;
    std::string device;
    bool json = false;
    bool yes = false;
};

// "UNIT [DIR] [--kind N]": the plain words, then the options.
std::string Synopsis(const Command& c) {
    // Example: words "UNIT [DIR]" and an option --kind with value name N give "UNIT [DIR] [--kind
    // N]". A flag, having no value name, shows as just its bracketed name. The space is added only
    // after something, so a command without words does not start with one.
    std::string synopsis = c.words;
    for (const OptionSpec& o : c.options) {
        if (!synopsis.empty()) synopsis += ' ';
        synopsis += std::string("[") + o.name +
                    (o.valueName ? std::string(" ") + o.valueName : "") + "]";
    }
    return synopsis;
}

// Linear search by name, giving nullptr for any name that is no command, such as zozctl itself.
const Command* Find(const std::vector<Command>& commands, const std::string& name) {
    for (const Command& c : commands)
        if (name == c.name) return &c;
    return nullptr;
}

// The help in our words: a command's usage names its plain words (UNIT, DIR,
// FILE, TEXT) rather than the parser's, and the list of commands gives each
// command with its arguments on one line and its description below it, which
// is also how the manual page made from this help shows them.
class Help : public CLI::Formatter {
public:
    explicit Help(const std::vector<Command>& commands) : commands_(commands) {}

    std::string make_usage(const CLI::App* app, std::string name) const override {
        // Only a subcommand, which has a parent, gets our usage line; the top-level app keeps
        // CLI11's.
        const Command* c = app->get_parent() ? Find(commands_, app->get_name()) : nullptr;
        if (!c) return CLI::Formatter::make_usage(app, std::move(name));
        std::string line = "Usage: zozctl " + std::string(c->name);
        if (!c->options.empty()) line += " [OPTIONS]";
        // words is a C string; an empty one adds nothing.
        if (*c->words) line += std::string(" ") + c->words;
        return line + "\n";
    }

    std::string make_subcommand(const CLI::App* sub) const override {
        const Command* c = Find(commands_, sub->get_name());
        if (!c) return CLI::Formatter::make_subcommand(sub);
        const std::string synopsis = Synopsis(*c);
        // The description in the options' column (help2man takes an indented
        // line below a tag as that tag's paragraph).
        return "  " + std::string(c->name) + (synopsis.empty() ? "" : " " + synopsis) + "\n" +
               std::string(get_column_width(), ' ') + c->help + "\n";
    }

private:
    const std::vector<Command>& commands_;
};

// The program's start: its configuration (only the three files it reads)
// and the data folders, as the window makes them.
int StartUp(Context& ctx, const Global& g) {
    // StartUp says nothing itself when ReadConfiguration fails; it only returns kFileError.
    const std::string folder = g.folder.empty() ? platform::ProgramFolder() : g.folder;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        ctx.Message("zozctl: " + folder + ": no such program folder");
        return kFileError;
    }
    ZOZ::AppRoot& root = ctx.session.Root();
    if (!root.ReadConfiguration(folder)) return kFileError;
    // Applied after the configuration is read, so --device wins over Device_Name.
    if (!g.device.empty()) root.App().stConfig.strDeviceName = g.device;
    root.CreateDataFolders();
    return kDone;
}

void Emit(const Io& io, bool json, nlohmann::ordered_json fields,
          const std::vector<std::string>& lines, const std::vector<std::string>& messages,
          int rc) {
    // In text mode Emit writes nothing.
    if (!json) return;
    // ok is derived from rc: kDone gives true, any other status false, and exit carries the number
    // itself.
    fields["ok"] = rc == kDone;
    fields["exit"] = rc;
    fields["lines"] = lines;
    fields["messages"] = messages;
    // Texts from units and files may hold bytes that are no UTF-8: replace them
    // rather than fail.
    io.out.Out(fields.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
               "\n");
}

int Usage(const Io& io, bool json, const std::string& why, nlohmann::ordered_json fields,
          const std::vector<std::string>& lines, std::vector<std::string> messages) {
    // The text goes to standard error in either mode and also joins the JSON messages. Only text
    // mode adds the hint.
    const std::string text = "zozctl: " + why;
    messages.push_back(text);
    io.out.Err(text + "\n");
    if (!json) io.out.Err("Try 'zozctl --help'.\n");
    Emit(io, json, std::move(fields), lines, messages, kUsage);
    return kUsage;
}

// CLI11's words for a missing value, in ours.
std::string ParseErrorText(const CLI::ParseError& e) {
    // Example: "--kind: 1 required N missing" matches, and m[1] gives "--kind needs a value". Any
    // other text is passed on unchanged.
    static const std::regex missing(R"(^(\S+): \d+ required .* missing$)");
    std::smatch m;
    const std::string what = e.what();
    if (std::regex_match(what, m, missing)) return m[1].str() + " needs a value";
    return what;
}

}  // namespace

// Commands come family by family in this order, which is the help's order and the order Main uses
// to index its subcommands.
std::vector<Command> AllCommands() {
    std::vector<Command> all;
    for (auto family : {PollCommands, VersionCommands, LogCommands, TestCommands, CrcCommands,
                        StoreCommands, DownloadCommands, SurveyCommands, UpdateCommands,
                        InterfaceCommands}) {
        std::vector<Command> some = family();
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

int Main(const std::vector<std::string>& argv, const Io& io) {
    // Everything after "--" is a plain word, as it stands.
    const auto dashes = std::find(argv.begin(), argv.end(), "--");
    const std::vector<std::string> before(argv.begin(), dashes);
    const std::vector<std::string> after(dashes == argv.end() ? dashes : dashes + 1, argv.end());
    // Looked for in the raw words because a failed parse may leave g.json unset, and parse errors
    // must still come out as JSON.
    const bool jsonAsked = std::find(before.begin(), before.end(), "--json") != before.end();

    Global g;
    Args args;
    const std::vector<Command> commands = AllCommands();

    CLI::App app("zozctl: the ZOZ from a terminal, for bench work and scripts.", "zozctl");
    app.add_option("--folder", g.folder,
                   "program folder with ZOZ.ini, PTEHIST.ini, PTESELF.ini "
                   "(default: the folder of zozctl)")
        ->type_name("DIR");
    app.add_option("--device", g.device,
                   "network interface instead of Device_Name of ZOZ.ini, e.g. SIM, "
                   "SIM:scenario.ini, udp:127.0.0.1:1628, LON1, lon:lon0")
        ->type_name("NAME");
    app.add_flag("--json", g.json, "one JSON object on standard output instead of text");
    app.add_flag("--yes", g.yes, "answer Yes to the questions (add over a version, download, update)");
    app.set_version_flag("--version", std::string("zozctl ") + ZOZ_RELEASE, "print the release and exit");
    // Unknown words are kept rather than refused; Main checks them below to give its own messages.
    app.allow_extras();
    // At most one command; none is allowed here and refused later with "no command given".
    app.require_subcommand(0, 1);
    app.footer(kFooter);
    auto help = std::make_shared<Help>(commands);
    help->label("SUBCOMMAND", "COMMAND");
    app.formatter(help);
    std::vector<CLI::App*> subs;
    for (const Command& c : commands) {
        CLI::App* sub = app.add_subcommand(c.name, c.help);
        sub->group("Commands");
        // Options of zozctl itself may follow the command; "-h" is zozctl's help.
        sub->fallthrough();
        sub->allow_extras();
        // Called without names, this removes the subcommand's own help flag, so -h falls through
        // to zozctl's.
        sub->set_help_flag();
        // The plain words: named in the usage line, not listed as an option.
        sub->add_option("words", args.words)->group("");
        for (const OptionSpec& o : c.options) {
            // OptionSpec holds a pointer to a member of Args: value for an option taking a value,
            // flag otherwise.
            if (o.value)
                sub->add_option(o.name, args.*o.value, o.help)->type_name(o.valueName);
            else
                sub->add_flag(o.name, args.*o.flag, o.help);
        }
        subs.push_back(sub);
    }

    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    try {
        // CLI11's vector form of parse takes the arguments in reverse order.
        std::vector<std::string> reversed(before.rbegin(), before.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        io.out.Out(app.help());
        return kDone;
    } catch (const CLI::CallForVersion& e) {
        io.out.Out(std::string(e.what()) + "\n");
        return kDone;
    } catch (const CLI::ParseError& e) {
        // jsonAsked is used because the parse failed before g.json could be relied on.
        return Usage(io, jsonAsked, ParseErrorText(e), fields, {}, {});
    }
    const Command* cmd = nullptr;
    CLI::App* sub = nullptr;
    // subs was built in the same loop as commands, so index i names the same command in both.
    for (size_t i = 0; i < commands.size(); ++i)
        if (subs[i]->parsed()) {
            cmd = &commands[i];
            sub = subs[i];
        }
    std::vector<std::string> extras = app.remaining();
    if (sub) {
        const std::vector<std::string> more = sub->remaining();
        extras.insert(extras.end(), more.begin(), more.end());
    }
    for (const std::string& e : extras)
        if (e.size() > 1 && e[0] == '-') return Usage(io, g.json, "unknown option " + e, fields, {}, {});
    if (!cmd && !extras.empty())
        return Usage(io, g.json, "unknown command " + extras.front(), fields, {}, {});
    if (!cmd) return Usage(io, g.json, "no command given", fields, {}, {});
    if (!extras.empty())
        return Usage(io, g.json, "unexpected argument " + extras.front(), fields, {}, {});
    // Words after "--" follow the parsed words, untouched.
    args.words.insert(args.words.end(), after.begin(), after.end());
    // given records only options written on the command line, so a command can tell a given value
    // from a default.
    for (const OptionSpec& o : cmd->options)
        if (sub->get_option(o.name)->count() > 0) args.given.insert(o.name);

    Session session;
    // These Io settings replace the session's and context's defaults only when they are supplied;
    // answerBoundMs must be positive.
    if (io.linkTimeouts) session.Root().SetLinkTimeouts(*io.linkTimeouts);
    Context ctx(session, io.out, io.prompt, g.json, g.yes);
    ctx.catchSigint = io.catchSigint;
    if (io.interrupt) ctx.interrupted = io.interrupt;
    if (io.answerBoundMs > 0) ctx.answerBoundMs = io.answerBoundMs;
    ctx.fields["command"] = cmd->name;
    // When StartUp fails, the command does not run, but its status is still emitted.
    int rc = StartUp(ctx, g);
    if (rc == kDone) {
        try {
            rc = cmd->run(ctx, args);
        } catch (const UsageError& e) {
            // The usage error keeps the fields, lines and messages the command had gathered.
            return Usage(io, g.json, e.why, ctx.fields, ctx.lines, ctx.messages);
        }
    }
    // A refused confirmation turns success into kUsage.
    if (rc == kDone && ctx.confirmRefused) rc = kUsage;
    Emit(io, g.json, ctx.fields, ctx.lines, ctx.messages, rc);
    return rc;
}

}  // namespace zozctl
