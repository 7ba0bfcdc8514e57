/*
 * Turns a command line into registry reads and writes and an exit status. RunRegistryCommand has
 * ParseOptions sort the arguments into positional ones and switches, then hands them to the
 * function for the command, which works through ToolKey or the export file functions. Failures
 * travel as exceptions to the handlers in RunRegistryCommand: a UsageError brings up the usage
 * text as well, a RegistryToolError only its message. Results go to out, while questions and
 * errors go to err, so redirected output holds only data.
 */
#include "platform/win32/registry/tools/registry_commands.h"

#include <fstream>
#include <new>
#include <sstream>
#include <istream>
#include <optional>
#include <ostream>

#include "platform/win32/registry/tools/registry_export_file.h"
#include "platform/win32/registry/tools/registry_key_name.h"
#include "platform/win32/registry/tools/registry_tool_key.h"
#include "platform/win32/registry/tools/value_text.h"

namespace mv::registry {

namespace {

constexpr const char* kUsage =
    "usage: mvreg query KEY [/v NAME | /ve] [/s]\n"
    "       mvreg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
    "       mvreg delete KEY [/v NAME | /ve] [/f]\n"
    "       mvreg export KEY FILE\n"
    "       mvreg import FILE\n"
    "KEY: HKLM\\..., HKCU\\... or HKCR\\... (or the long root names)\n";

// Thrown when the command line itself is wrong. It is a type apart from RegistryToolError so that
// the usage text follows only such mistakes.
struct UsageError {
    std::string message;
};

struct Options {
    std::vector<std::string> positional;
    // Unset is not the same as "": a query without a name prints the whole key, one with "" only
    // the default value.
    std::optional<std::string> valueName;  // "" for the default value
    std::optional<std::string> type;
    std::optional<std::string> data;
    bool force = false;
    bool recursive = false;
};

// Changes A to Z only, whatever the locale, so the bytes of other UTF-8 letters pass through
// untouched.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Anything else that begins with / is a path.
        const std::string name = arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-') ? Lower(arg.substr(1)) : "";
        // What is no known switch is sorted by its first character: /home/me/a.reg is a positional
        // argument, -x is refused, and a single - is positional again.
        if (name != "v" && name != "ve" && name != "t" && name != "d" && name != "f" && name != "s") {
            if (arg.size() >= 2 && arg[0] == '-') throw UsageError{"unknown switch " + arg};
            options.positional.push_back(arg);
            continue;
        }
        // Takes the following argument as it stands and moves i past it, so a value may look like
        // a switch: /d -5 gives the data "-5". A repeated switch overwrites the earlier one, and
        // /v and /ve fill the same field.
        auto next = [&]() -> std::string {
            if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
            return args[++i];
        };
        if (name == "v")
            options.valueName = next();
        else if (name == "ve")
            options.valueName = std::string();
        else if (name == "t")
            options.type = next();
        else if (name == "d")
            options.data = next();
        else if (name == "f")
            options.force = true;
        else
            options.recursive = true;
    }
    return options;
}

// count is the exact number of positional arguments the command takes, so one too many is an error
// as well. The key is the first of them.
RegistryKeyName KeyArgument(const Options& options, std::size_t count) {
    if (options.positional.size() != count) throw UsageError{"wrong number of arguments"};
    auto name = ParseKeyName(options.positional[0]);
    if (!name) throw UsageError{"not a registry key: " + options.positional[0] + " (it must begin with HKLM, HKCU or HKCR)"};
    return *name;
}

std::string DisplayName(const std::string& name) { return name.empty() ? "(Default)" : name; }

void PrintValue(const ToolValue& value, std::ostream& out) {
    out << "    " << DisplayName(value.name) << "    " << TypeName(value.type) << "    "
        << DisplayData(value.type, value.data) << '\n';
}

bool Confirm(const std::string& question, std::istream& in, std::ostream& err) {
    err << question << " (Yes/No)? " << std::flush;
    std::string answer;
    // The end of the input counts as a no, so a run without input overwrites and deletes nothing
    // unless /f is given.
    if (!std::getline(in, answer)) return false;
    answer = Lower(answer);
    return answer == "y" || answer == "yes";
}

// Prints the key, its values and (with recursion) everything below it;
// returns whether a wanted value was found.
bool QueryTree(ToolKey& key, const std::optional<std::string>& valueName, bool recursive, std::ostream& out) {
    bool found = false;
    // Puts an empty line between printed keys but not before the first. When a value is wanted,
    // keys without it print nothing and leave this flag alone.
    bool first = true;
    const auto print = [&](const ToolKey& at, const std::string& fullName) {
        if (valueName) {
            if (!at.HasValue(*valueName)) return;
            out << (first ? "" : "\n") << fullName << '\n';
            PrintValue(at.Value(*valueName), out);
            found = true;
        } else {
            out << (first ? "" : "\n") << fullName << '\n';
            for (const auto& value : at.Values()) PrintValue(value, out);
        }
        first = false;
    };
    if (recursive) {
        WalkTree(key, print);
        return found;
    }
    print(key, key.name().FullName());
    const auto children = key.SubKeys();
    // Without recursion the keys directly below are listed by name only, and only when the whole
    // key was asked for.
    if (!valueName && !children.empty()) {
        out << '\n';
        for (const auto& child : children) out << key.name().Child(child).FullName() << '\n';
    }
    return found;
}

int Query(const Options& options, std::ostream& out) {
    const RegistryKeyName name = KeyArgument(options, 1);
    ToolKey key;
    key.Open(name, KEY_READ);
    if (options.valueName && !options.recursive) {
        // Read before anything is printed, so a missing value leaves no key name behind on the
        // output.
        const ToolValue value = key.Value(*options.valueName);
        out << name.FullName() << '\n';
        PrintValue(value, out);
        return 0;
    }
    // The result is false whenever no value was named, so it is an error only together with a
    // value name.
    if (!QueryTree(key, options.valueName, options.recursive, out) && options.valueName)
        throw RegistryToolError{static_cast<LONG>(ERROR_FILE_NOT_FOUND),
                                "value not found: " + DisplayName(*options.valueName) + " in " + name.FullName() +
                                    " or below"};
    return 0;
}

int Add(const Options& options, std::istream& in, std::ostream& err) {
    const RegistryKeyName name = KeyArgument(options, 1);
    ToolKey key;
    key.Create(name);
    // With only a key given, creating it is the whole job. One of /v, /t or /d is enough to set a
    // value: /d hi alone sets the default value to "hi" as REG_SZ.
    if (!options.valueName && !options.type && !options.data) return 0;
    const std::string valueName = options.valueName.value_or(std::string());
    const std::string typeText = options.type.value_or("REG_SZ");
    const auto type = ParseTypeName(typeText);
    if (!type) throw UsageError{"unknown type " + typeText};
    const auto data = ParseData(*type, options.data.value_or(std::string()));
    if (!data) throw UsageError{"the data does not fit " + typeText + ": " + options.data.value_or(std::string())};
    if (!options.force && key.HasValue(valueName) &&
        !Confirm("Value " + DisplayName(valueName) + " exists in " + name.FullName() + ", overwrite", in, err))
        throw RegistryToolError{static_cast<LONG>(ERROR_CANCELLED), "cancelled, nothing was changed"};
    key.SetValue(valueName, *type, *data);
    return 0;
}

int Delete(const Options& options, std::istream& in, std::ostream& err) {
    const RegistryKeyName name = KeyArgument(options, 1);
    // An empty subKey means a bare root such as HKLM.
    if (name.subKey.empty()) throw UsageError{"a root key cannot be deleted"};
    ToolKey key;
    key.Open(name, KEY_ALL_ACCESS);
    if (options.valueName) {
        key.Value(*options.valueName);  // tells a missing value apart before asking
        if (!options.force &&
            !Confirm("Delete the value " + DisplayName(*options.valueName) + " of " + name.FullName(), in, err))
            throw RegistryToolError{static_cast<LONG>(ERROR_CANCELLED), "cancelled, nothing was changed"};
        // The value may vanish while the question waits for its answer, so the result of the
        // delete is checked too.
        if (!key.DeleteValue(*options.valueName))
            throw RegistryToolError{static_cast<LONG>(ERROR_FILE_NOT_FOUND),
                                    "value not found: " + DisplayName(*options.valueName) + " in " + name.FullName()};
        return 0;
    }
    // The open served to report a missing key before asking. From here on the key is deleted by
    // name, without this handle on it.
    key.Close();
    if (!options.force && !Confirm("Delete the key " + name.FullName() + " and everything below it", in, err))
        throw RegistryToolError{static_cast<LONG>(ERROR_CANCELLED), "cancelled, nothing was changed"};
    if (!DeleteKeyTree(name))
        throw RegistryToolError{static_cast<LONG>(ERROR_FILE_NOT_FOUND), "key not found: " + name.FullName()};
    return 0;
}

int Export(const Options& options) {
    const RegistryKeyName name = KeyArgument(options, 2);
    const std::string& file = options.positional[1];
    // Read everything first, so that a missing key leaves no file behind.
    std::ostringstream text;
    ExportKey(name, text);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text.str();
    out.flush();
    // One check covers opening, writing and flushing, because a stream that has failed ignores
    // later writes.
    if (!out) throw RegistryToolError{static_cast<LONG>(ERROR_WRITE_FAULT), "cannot write " + file};
    return 0;
}

int Import(const Options& options) {
    if (options.positional.size() != 1) throw UsageError{"wrong number of arguments"};
    std::ifstream in(options.positional[0], std::ios::binary);
    if (!in) throw RegistryToolError{static_cast<LONG>(ERROR_FILE_NOT_FOUND), "cannot read " + options.positional[0]};
    try {
        ImportFile(in);
    } catch (RegistryToolError& error) {
        error.message = options.positional[0] + ": " + error.message;
        throw;
    }
    return 0;
}

}  // namespace

int RunRegistryCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    try {
        if (args.empty()) throw UsageError{"no command"};
        // Runs before the command is looked up, so a bad switch is reported ahead of an unknown
        // command.
        const Options options = ParseOptions(args);
        const std::string command = Lower(args[0]);
        if (command == "query") return Query(options, out);
        if (command == "add") return Add(options, in, err);
        if (command == "delete") return Delete(options, in, err);
        if (command == "export") return Export(options);
        if (command == "import") return Import(options);
        throw UsageError{"unknown command " + args[0]};
    } catch (const UsageError& error) {
        err << "mvreg: " << error.message << '\n' << kUsage;
    } catch (const RegistryToolError& error) {
        err << "mvreg: " << error.message << '\n';
    } catch (const std::bad_alloc&) {
        err << "mvreg: out of memory\n";
    }
    // Reached only from the handlers above, since every path through the try block returns or
    // throws.
    return 1;
}

}  // namespace mv::registry
