// Every file compiles on its own, not only beside the files of its unity batch: a name that a project header
// declares at namespace scope, used by a file, must be declared by the file itself or by a header it reaches
// through its own project includes. Compiling each file alone would say the same at seconds a file (the Qt and
// C++20 headers); this reads the sources as tokens and takes a moment.
//
//   tavix_check_includes <source root> <folder>...
//
// Prints "file:line: name (declared in header)" for each use whose declaration the file does not reach, and
// exits 1 when there is one.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Token
{
    std::string text;
    int line = 0;
    bool word = false;
};

struct Source
{
    std::string path; // relative to the root
    std::vector<std::string> includes;
    std::vector<Token> tokens;
};

bool wordStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool wordChar(char c)
{
    return wordStart(c) || (c >= '0' && c <= '9');
}

// Tokens of the code: comments, strings and characters dropped, preprocessor lines kept apart (their
// "#include" targets and "#define" names are read from them).
Source read(const fs::path& root, const std::string& rel)
{
    Source s;
    s.path = rel;
    std::ifstream in(root / rel, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string t = buf.str();
    int line = 1;
    bool lineStart = true;
    for (size_t i = 0; i < t.size();) {
        const char c = t[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            while (i < t.size() && t[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            i += 2;
            while (i + 1 < t.size() && !(t[i] == '*' && t[i + 1] == '/')) {
                line += t[i] == '\n';
                ++i;
            }
            i += 2;
            continue;
        }
        if (c == '#' && lineStart) {
            size_t end = i;
            while (end < t.size() && t[end] != '\n') {
                if (t[end] == '\\' && end + 1 < t.size() && t[end + 1] == '\n')
                    ++line, ++end;
                ++end;
            }
            const std::string directive = t.substr(i, end - i);
            std::istringstream d(directive.substr(1));
            std::string what, arg;
            d >> what >> arg;
            if (what == "include" && arg.size() > 2 && arg.front() == '"')
                s.includes.push_back(arg.substr(1, arg.find('"', 1) - 1));
            else if (what == "define") {
                std::string name;
                for (char a : arg) {
                    if (!wordChar(a))
                        break;
                    name += a;
                }
                s.tokens.push_back({"#define", line, false});
                s.tokens.push_back({name, line, true});
                s.tokens.push_back({";", line, false});
            }
            i = end;
            continue;
        }
        lineStart = false;
        if (c == 'R' && i + 1 < t.size() && t[i + 1] == '"') {
            const size_t open = t.find('(', i);
            const std::string close = ")" + t.substr(i + 2, open - i - 2) + "\"";
            const size_t end = t.find(close, open);
            for (size_t k = i; k < end; ++k)
                line += t[k] == '\n';
            i = end + close.size();
            s.tokens.push_back({"\"\"", line, false});
            continue;
        }
        if (c == '"' || c == '\'') {
            ++i;
            while (i < t.size() && t[i] != c) {
                if (t[i] == '\\')
                    ++i;
                ++i;
            }
            ++i;
            s.tokens.push_back({"\"\"", line, false});
            continue;
        }
        if (wordStart(c)) {
            size_t end = i;
            while (end < t.size() && wordChar(t[end]))
                ++end;
            s.tokens.push_back({t.substr(i, end - i), line, true});
            i = end;
            continue;
        }
        if (c >= '0' && c <= '9') {
            while (i < t.size() && (wordChar(t[i]) || t[i] == '.' || t[i] == '\''))
                ++i;
            s.tokens.push_back({"0", line, false});
            continue;
        }
        if ((c == ':' || c == '-') && i + 1 < t.size() && t[i + 1] == (c == ':' ? ':' : '>')) {
            s.tokens.push_back({t.substr(i, 2), line, false});
            i += 2;
            continue;
        }
        s.tokens.push_back({std::string(1, c), line, false});
        ++i;
    }
    return s;
}

const std::set<std::string> kTypeKeys = {"class", "struct", "union", "enum"};
const std::set<std::string> kSkipped = {"template", "inline", "constexpr", "extern",  "static", "const",
                                        "explicit", "friend", "typename",  "virtual", "[[",     "nodiscard"};

// What a file declares: names at namespace scope (types, aliases, functions, variables, enumerators of plain
// enums, macros), qualified by their namespace ("Customers::save"), and the names of members its classes declare.
struct Declarations
{
    std::set<std::string> names;
    std::set<std::string> forwards; // "class X;" alone: X may well be Qt's
    std::set<std::string> types;    // types, aliases and macros: any use needs them; a function only a call
    std::set<std::string> members;
};

Declarations declarations(const Source& s)
{
    Declarations out;
    enum class Scope { Namespace, Class, Other };
    struct Level
    {
        Scope scope;
        std::string name;
    };
    std::vector<Level> stack;
    std::vector<const Token*> stmt;
    std::string className;
    const auto prefix = [&] {
        std::string p;
        for (const Level& l : stack)
            if (l.scope == Scope::Namespace && !l.name.empty())
                p += l.name + "::";
        return p;
    };
    const auto atNamespaceScope = [&] {
        return std::all_of(stack.begin(), stack.end(), [](const Level& l) { return l.scope == Scope::Namespace; });
    };
    // A statement at namespace scope ended at ';' or '{': what it declares.
    const auto declare = [&](bool opensBody) {
        std::vector<const Token*> w;
        for (const Token* t : stmt)
            w.push_back(t);
        size_t k = 0;
        // Attributes and template heads say nothing of the name.
        while (k < w.size()) {
            if (w[k]->text == "template" && k + 1 < w.size() && w[k + 1]->text == "<") {
                int depth = 0;
                for (++k; k < w.size(); ++k) {
                    depth += w[k]->text == "<";
                    depth -= w[k]->text == ">";
                    if (depth == 0)
                        break;
                }
                ++k;
            } else if (kSkipped.count(w[k]->text)) {
                ++k;
            } else {
                break;
            }
        }
        if (k >= w.size())
            return std::string();
        if (w[k]->text == "#define" && k + 1 < w.size()) {
            out.names.insert(w[k + 1]->text);
            out.types.insert(w[k + 1]->text);
            return std::string();
        }
        if (w[k]->text == "using" && k + 2 < w.size() && w[k + 2]->text == "=") {
            out.names.insert(prefix() + w[k + 1]->text);
            out.types.insert(prefix() + w[k + 1]->text);
            return std::string();
        }
        if (w[k]->text == "typedef" && w.size() >= 2) {
            out.names.insert(prefix() + w.back()->text);
            out.types.insert(prefix() + w.back()->text);
            return std::string();
        }
        if (kTypeKeys.count(w[k]->text)) {
            size_t n = k + 1;
            if (w[k]->text == "enum" && n < w.size() && (w[n]->text == "class" || w[n]->text == "struct"))
                ++n;
            if (n < w.size() && w[n]->word) {
                // "class X;" "class X final : Base {" "struct X {"; not "struct X x;" nor "class X* f();"
                const bool plain = n + 1 == w.size() || w[n + 1]->text == ":" || w[n + 1]->text == "final";
                if (plain) {
                    out.names.insert(prefix() + w[n]->text);
                    out.types.insert(prefix() + w[n]->text);
                    if (n + 1 == w.size() && !opensBody)
                        out.forwards.insert(prefix() + w[n]->text);
                    className = w[n]->text;
                    return std::string(w[k]->text == "enum" && n == k + 1 ? "enum" : "type");
                }
            }
            if (w[k]->text == "enum" && opensBody && n == w.size())
                return std::string("enum"); // an unnamed enum: its enumerators are the names
        }
        // A function: the name before the first '(' at the statement's own level; a variable: the last name
        // before '=', '{', '[' or the end.
        for (size_t i = k; i < w.size(); ++i) {
            const std::string& x = w[i]->text;
            if (x == "(" || x == "=" || x == "[" || (x == "{" && i == w.size() - 1)) {
                if (i > k && w[i - 1]->word && w[i - 1]->text != "operator" && !(i > k + 1 && w[i - 2]->text == "::") &&
                    !(i > k + 1 && w[i - 2]->text == "operator"))
                    out.names.insert(prefix() + w[i - 1]->text);
                return std::string();
            }
            if (x == "<") {
                int depth = 0;
                for (; i < w.size(); ++i) {
                    depth += w[i]->text == "<";
                    depth -= w[i]->text == ">";
                    if (depth == 0)
                        break;
                }
            }
        }
        if (!opensBody && w.size() >= 2 && w.back()->word && w[w.size() - 2]->text != "::")
            out.names.insert(prefix() + w.back()->text);
        return std::string();
    };

    std::string pendingEnum;
    int parens = 0, innerBraces = 0;
    for (size_t i = 0; i < s.tokens.size(); ++i) {
        const Token& t = s.tokens[i];
        const bool nsScope = atNamespaceScope();
        if (nsScope) {
            parens += (t.text == "(") - (t.text == ")");
            if (parens > 0 && (t.text == "{" || (t.text == "}" && innerBraces > 0))) {
                innerBraces += t.text == "{" ? 1 : -1;
                stmt.push_back(&t);
                continue;
            }
        }
        if (t.text == "{") {
            if (nsScope) {
                if (!stmt.empty() && stmt.front()->text == "namespace") {
                    stack.push_back({Scope::Namespace, stmt.size() > 1 ? stmt[1]->text : std::string()});
                    stmt.clear();
                    continue;
                }
                if (!stmt.empty() && stmt.front()->text == "extern") {
                    stack.push_back({Scope::Namespace, std::string()}); // extern "C" {
                    stmt.clear();
                    continue;
                }
                const std::string kind = declare(true);
                const bool isClass = kind == "type";
                stack.push_back({isClass ? Scope::Class : Scope::Other, isClass ? className : std::string()});
                pendingEnum = kind == "enum" ? prefix() : std::string();
                if (kind == "enum") {
                    // Plain enum: its enumerators live at the enclosing namespace scope.
                    for (++i; i < s.tokens.size() && s.tokens[i].text != "}"; ++i)
                        if (s.tokens[i].word &&
                            (s.tokens[i + 1].text == "," || s.tokens[i + 1].text == "=" || s.tokens[i + 1].text == "}"))
                            out.names.insert(pendingEnum + s.tokens[i].text);
                    --i;
                }
                stmt.clear();
                continue;
            }
            stack.push_back({Scope::Other, std::string()});
            continue;
        }
        if (t.text == "}") {
            if (!stack.empty())
                stack.pop_back();
            stmt.clear();
            parens = 0;
            continue;
        }
        // A type a class declares inside it is its member.
        if (!stack.empty() && stack.back().scope == Scope::Class && kTypeKeys.count(t.text) && i + 1 < s.tokens.size())
            out.members.insert(s.tokens[i + 1].text == "class" ? s.tokens[i + 2].text : s.tokens[i + 1].text);
        // A member a class body declares; its constructors are the class's own name.
        if (!stack.empty() && stack.back().scope == Scope::Class && t.text == "(" && i > 0 && s.tokens[i - 1].word &&
            s.tokens[i - 1].text != stack.back().name && !(i > 1 && s.tokens[i - 2].text == "~"))
            out.members.insert(s.tokens[i - 1].text);
        if (!nsScope)
            continue;
        if (t.text == ";") {
            declare(false);
            stmt.clear();
            continue;
        }
        // The macro's own statement ends at its line.
        if (t.text == "#define")
            stmt.clear();
        stmt.push_back(&t);
        if (t.text == ";")
            stmt.clear();
        if (stmt.size() == 3 && stmt[0]->text == "#define") {
            declare(false);
            stmt.clear();
        }
    }
    return out;
}

const std::set<std::string> kNotTypes = {"return", "throw",     "else",     "case",     "new",
                                         "delete", "co_return", "co_await", "co_yield", "do",
                                         "sizeof", "typeid",    "not",      "and",      "or"};

// Names a file declares for itself at any depth: locals, parameters, members, enumerators, nested types. A use
// of such a name is the file's own.
std::set<std::string> locals(const Source& s)
{
    std::set<std::string> out;
    const auto& tk = s.tokens;
    for (size_t i = 1; i + 1 < tk.size(); ++i) {
        const Token& t = tk[i];
        if (!t.word)
            continue;
        const std::string& prev = tk[i - 1].text;
        const std::string& next = tk[i + 1].text;
        if (kTypeKeys.count(prev) || prev == "using" || prev == "namespace") {
            out.insert(t.text);
            continue;
        }
        const bool afterType =
            (tk[i - 1].word && !kNotTypes.count(prev)) || prev == "&" || prev == "*" || prev == ">" || prev == "&&";
        static const std::set<std::string> ends = {"=", ";", ",", ")", "{", "[", "(", ":"};
        if (afterType && ends.count(next))
            out.insert(t.text);
    }
    // Enumerators: the names of an enum's body.
    for (size_t i = 0; i < tk.size(); ++i) {
        if (tk[i].text != "enum")
            continue;
        size_t j = i;
        while (j < tk.size() && tk[j].text != "{" && tk[j].text != ";")
            ++j;
        if (j >= tk.size() || tk[j].text != "{")
            continue;
        for (++j; j + 1 < tk.size() && tk[j].text != "}"; ++j)
            if (tk[j].word && (tk[j + 1].text == "," || tk[j + 1].text == "=" || tk[j + 1].text == "}"))
                out.insert(tk[j].text);
    }
    return out;
}

// Project headers a file reaches through its includes.
std::set<std::string> closure(const std::map<std::string, Source>& files, const std::string& start)
{
    std::set<std::string> seen;
    std::vector<std::string> todo = {start};
    while (!todo.empty()) {
        const std::string f = todo.back();
        todo.pop_back();
        const auto it = files.find(f);
        if (it == files.end())
            continue;
        for (std::string inc : it->second.includes) {
            // "x/y.h" from the root, else beside the including file
            if (!files.count(inc)) {
                const std::string beside = (fs::path(f).parent_path() / inc).generic_string();
                if (files.count(beside))
                    inc = beside;
            }
            if (seen.insert(inc).second)
                todo.push_back(inc);
        }
    }
    return seen;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "uso: " << argv[0] << " <raiz> <pasta>...\n";
        return 2;
    }
    const fs::path root = argv[1];
    std::map<std::string, Source> files;
    for (int a = 2; a < argc; ++a) {
        if (!fs::exists(root / argv[a]))
            continue;
        for (const auto& e : fs::recursive_directory_iterator(root / argv[a])) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) {
                const std::string rel = fs::relative(e.path(), root).generic_string();
                files.emplace(rel, read(root, rel));
            }
        }
    }

    // Who declares each name; the names classes also use for members, which a bare use may mean instead.
    std::map<std::string, std::set<std::string>> declaredIn;
    std::map<std::string, Declarations> own;
    std::set<std::string> members, defined, types;
    for (const auto& [path, src] : files) {
        own[path] = declarations(src);
        if (path.size() > 2 && path.compare(path.size() - 2, 2, ".h") == 0)
            for (const std::string& n : own[path].names) {
                declaredIn[n].insert(path);
                if (!own[path].forwards.count(n))
                    defined.insert(n);
            }
        members.insert(own[path].members.begin(), own[path].members.end());
        types.insert(own[path].types.begin(), own[path].types.end());
    }
    // A name the project only declares ahead is defined outside it (Qt's classes): not this check's.
    std::erase_if(declaredIn, [&](const auto& d) { return !defined.count(d.first); });
    // A bare name inside a namespace's own code may mean that namespace's: "save" for "Customers::save".
    std::map<std::string, std::set<std::string>> byLastPart;
    for (const auto& [name, where] : declaredIn) {
        const size_t c = name.rfind("::");
        if (c != std::string::npos)
            byLastPart[name.substr(c + 2)].insert(where.begin(), where.end());
    }

    int faults = 0;
    for (const auto& [path, src] : files) {
        const std::set<std::string> reach = closure(files, path);
        const Declarations& mine = own[path];
        const std::set<std::string> ownNames = locals(src);
        std::set<std::string> told;
        const auto& tk = src.tokens;
        for (size_t i = 0; i < tk.size(); ++i) {
            if (!tk[i].word || (i > 0 && (tk[i - 1].text == "." || tk[i - 1].text == "->" || tk[i - 1].text == "::")))
                continue;
            // A test macro's suite name: TEST(TotalChange, ...) names no type.
            if (i >= 2 && tk[i - 1].text == "(" && (tk[i - 2].text == "TEST" || tk[i - 2].text == "TEST_P"))
                continue;
            // The longest qualified name that some header declares: "Customers::save", else "Customers".
            std::string name = tk[i].text, found;
            if (declaredIn.count(name))
                found = name;
            for (size_t j = i; j + 2 < tk.size() && tk[j + 1].text == "::" && tk[j + 2].word; j += 2) {
                name += "::" + tk[j + 2].text;
                if (declaredIn.count(name))
                    found = name;
            }
            if (found.empty() || mine.names.count(found) || told.count(found))
                continue;
            const bool bare = found.find("::") == std::string::npos;
            if (bare && ownNames.count(found))
                continue;
            // A function or variable counts where it is called: "name(" in an expression, not a declaration.
            if (!types.count(found)) {
                const size_t last = i + 2 * std::count(found.begin(), found.end(), ':') / 2;
                const std::string& prev = i > 0 ? tk[i - 1].text : std::string();
                const bool declaring = i > 0 && ((tk[i - 1].word && !kNotTypes.count(prev)) || prev == "&" ||
                                                 prev == "*" || prev == "&&" || prev == "~");
                if (last + 1 >= tk.size() || tk[last + 1].text != "(" || declaring)
                    continue;
            }
            // A bare name a class also declares as a member may be that member.
            if (found.find("::") == std::string::npos && members.count(found))
                continue;
            const auto reached = [&](const std::set<std::string>& where) {
                return where.count(path) ||
                       std::any_of(where.begin(), where.end(), [&](const std::string& h) { return reach.count(h); });
            };
            const std::set<std::string>& where = declaredIn[found];
            if (reached(where) || (bare && byLastPart.count(found) && reached(byLastPart[found])))
                continue;
            told.insert(found);
            std::cout << path << ':' << tk[i].line << ": " << found << " (declarado em " << *where.begin()
                      << ", que o ficheiro não inclui)\n";
            ++faults;
        }
    }
    if (faults)
        std::cout << faults << " nome(s) que o ficheiro só conhece pelos ficheiros do seu lote\n";
    return faults ? 1 : 0;
}
