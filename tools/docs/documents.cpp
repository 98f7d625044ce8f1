// Manual pages, completions and the README's option list from the option
// tables; see documents.h.
#include "tools/docs/documents.h"

#include <cctype>
#include <cstring>

// Text as roff reads it in running text: a backslash is written \e, a
// hyphen \- (so that options copy as the hyphen a shell needs), and a line
// that would start with a control character is guarded with \&.
static std::string EscapeRoff(const std::string& text) {
    // E.g. "--fps" becomes "\-\-fps", and ".x" at a line start becomes "\&.x".
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
        // Only the character after a newline counts as a line start; the first character counts
        // too, since lineStart begins true.
        lineStart = c == '\n';
    }
    return out;
}

// The program's name in capitals, as a page's title is written.
static std::string UpperCase(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Paragraphs separated by blank lines, as roff paragraphs. Lines starting
// with two spaces are shown as they are, indented (commands).
static std::string FormatParagraphs(const std::string& text) {
    std::string out;
    size_t begin = 0;
    bool first = true;
    // The "<=" lets the last paragraph run when no "\n\n" follows it. begin = end + 2 then passes
    // the size and ends the loop; e.g. "a\n\nb" yields "a", then "b", then begin = 6 > 4.
    while (begin <= text.size()) {
        size_t end = text.find("\n\n", begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string paragraph = text.substr(begin, end - begin);
        begin = end + 2;
        // Three or more newlines in a row make empty paragraphs, which are skipped.
        if (paragraph.empty()) {
            continue;
        }
        // .PP goes only between paragraphs; the section heading already starts the first one.
        out += first ? "" : ".PP\n";
        first = false;
        size_t lineBegin = 0;
        while (lineBegin < paragraph.size()) {
            size_t lineEnd = paragraph.find('\n', lineBegin);
            if (lineEnd == std::string::npos) {
                lineEnd = paragraph.size();
            }
            const std::string line = paragraph.substr(lineBegin, lineEnd - lineBegin);
            lineBegin = lineEnd + 1;
            // rfind at position 0 is a starts-with test. Each such line gets its own indented,
            // unfilled block with the two spaces removed.
            if (line.rfind("  ", 0) == 0) {
                out += ".RS 4\n.nf\n" + EscapeRoff(line.substr(2)) + "\n.fi\n.RE\n";
            } else {
                out += EscapeRoff(line) + "\n";
            }
        }
    }
    return out;
}

// ".TP" and the option's synopsis: its name in bold, its value in italics.
static std::string FormatOptionTag(const Option& option) {
    const std::string synopsis = OptionSynopsis(option);
    // A row whose name does not begin with '-' is shown wholly in italics.
    if (option.name[0] != '-') {
        return ".TP\n.I " + EscapeRoff(synopsis) + "\n";
    }
    // Without a space the synopsis has no value part and is all bold.
    const size_t space = synopsis.find(' ');
    if (space == std::string::npos) {
        return ".TP\n.B " + EscapeRoff(synopsis) + "\n";
    }
    // A Choice with an empty value shows its whole synopsis in bold; the quotes keep the space
    // inside one argument.
    if (option.form == OptionForm::Choice && *option.value == '\0') {
        return ".TP\n.B \"" + EscapeRoff(synopsis) + "\"\n";
    }
    // .BI alternates bold and italic: name plus space in bold, value in italics. E.g. "--fps N"
    // gives .BI "\-\-fps " "N".
    return ".TP\n.BI \"" + EscapeRoff(synopsis.substr(0, space + 1)) + "\" \"" +
           EscapeRoff(synopsis.substr(space + 1)) + "\"\n";
}

std::string FormatManPage(const ProgramOptions& table, const std::string& version,
                          const std::string& date,
                          const std::vector<const ProgramOptions*>& others) {
    const std::string section = std::to_string(table.manSection);
    std::string page;
    page += ".\\\" Made by tessaline-docs from the program's option table; not edited by hand.\n";
    page += ".TH " + EscapeRoff(UpperCase(table.program)) + " " + section + " " + date +
            " \"Tessaline " + version + "\" \"Tessaline\"\n";
    // Words are never broken across lines: a program's name or an option
    // stays whole, to be read and copied as it is.
    page += ".nh\n";
    page += ".SH NAME\n" + EscapeRoff(table.program) + " \\- " + EscapeRoff(table.summary) + "\n";
    page += ".SH SYNOPSIS\n.B " + EscapeRoff(table.program) + "\n.RI [ options ]";
    // Operands are listed only when their text is non-empty, and are bracketed as optional when
    // minOperands is 0.
    if (*table.operands != '\0') {
        page += std::string(" ") + (table.minOperands == 0 ? "[" : "") + "\\fI" +
                EscapeRoff(table.operands) + "\\fR" + (table.minOperands == 0 ? "]" : "");
    }
    page += "\n";
    if (*table.description != '\0') {
        page += ".SH DESCRIPTION\n" + FormatParagraphs(table.description);
    }
    page += ".SH OPTIONS\n";
    const std::vector<Option> rows = HelpRows(table);
    for (const Option& option : rows) {
        // Each row from HelpRows becomes a tag followed by its escaped description.
        page += FormatOptionTag(option) + EscapeRoff(DescribeOption(option)) + "\n";
    }
    const struct {
        const char* heading;
        const char* text;
    } sections[] = {
        {"EXIT STATUS", table.exitStatus}, {"FILES", table.files}, {"EXAMPLES", table.examples}};
    // These sections appear only when their text is non-empty, and always in this order.
    for (const auto& part : sections) {
        if (*part.text != '\0') {
            page += std::string(".SH ") + part.heading + "\n" + FormatParagraphs(part.text);
        }
    }
    std::string seeAlso;
    for (const ProgramOptions* other : others) {
        // The table's own program is left out; the other entries are joined as .BR lines separated
        // by ",\n".
        if (other->program != table.program) {
            seeAlso += std::string(seeAlso.empty() ? "" : ",\n") + ".BR " +
                       EscapeRoff(other->program) + " (" + std::to_string(other->manSection) + ")";
        }
    }
    if (!seeAlso.empty()) {
        page += ".SH SEE ALSO\n" + seeAlso + "\n";
    }
    return page;
}

// The words of a shell function's name: letters, digits and underscores.
static std::string FunctionName(const std::string& program) {
    // E.g. "tessaline-data" becomes "_tessaline_data".
    std::string name = "_";
    for (const char c : program) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// The command that fills COMPREPLY with what a value of form may be that
// starts with $value.
static std::string CompleteForm(OptionForm form, const char* choices) {
    switch (form) {
    case OptionForm::File:
        // compopt -o filenames makes bash treat the offers as names, quoting them and marking
        // folders.
        return "compopt -o filenames; mapfile -t COMPREPLY < <(compgen -f -- \"$value\")";
    case OptionForm::Folder:
        return "compopt -o filenames; mapfile -t COMPREPLY < <(compgen -d -- \"$value\")";
    case OptionForm::Choice:
        // compgen -W splits choices into words and keeps those that start with $value.
        return std::string("mapfile -t COMPREPLY < <(compgen -W '") + choices + "' -- \"$value\")";
    default:
        // Any other form offers nothing.
        return "COMPREPLY=()";
    }
}

// The options of table that take a value, as a case pattern: "--data|--fps".
static std::string ValueOptionPattern(const ProgramOptions& table) {
    std::string pattern;
    for (const Option& option : table.options) {
        // Flags take no following word, so they stay out of the pattern.
        if (option.form != OptionForm::Flag) {
            pattern += std::string(pattern.empty() ? "" : "|") + option.name;
        }
    }
    return pattern;
}

// The script rejoins the words bash split apart, finds whether the current word is an option's
// value, and offers values, option names or operands. It then strips from each offer the part of
// the value bash already holds as other words.
std::string FormatBashCompletion(const ProgramOptions& table) {
    const std::string function = FunctionName(table.program);
    const std::string valueOptions = ValueOptionPattern(table);
    std::string script;
    script += std::string("# bash completion for ") + table.program +
              ", made by tessaline-docs from its option table.\n";
    script += function + "()\n{\n";
    script += R"(    # bash splits "--frame=16:9" into "--frame", "=", "16", ":" and "9" (the
    # characters of COMP_WORDBREAKS): the words are joined again where the
    # line has no blank between them, as the program reads them.
    local words=() cword=0 i word line=$COMP_LINE rest spaced
    for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
        word=${COMP_WORDS[i]}
        rest=${line#"${line%%[![:blank:]]*}"}
        spaced=$((${#rest} != ${#line}))
        line=${rest#"$word"}
        if ((i > 0 && !spaced)) && [[ $word == [=:]* || ${words[-1]} == *[=:] ]]; then
            words[-1]+=$word
        else
            words+=("$word")
        fi
        ((i == COMP_CWORD)) && cword=$((${#words[@]} - 1))
    done
    local cur=${words[cword]} option=
    local value=$cur
)";
    // Which option the word is a value of, if any; "--" ends the options.
    script += "    local ended=0\n";
    // Starts at 1 to skip the command name, and stops before the word being completed.
    script += "    for ((i = 1; i < cword; i++)); do\n";
    script += "        case ${words[i]} in\n";
    script += "        --) ended=1; break ;;\n";
    if (!valueOptions.empty()) {
        script += "        " + valueOptions + ")\n";
        // cur is this option's value only when it comes right after it. i++ skips the value so
        // that a value such as "-x" is not read as an option.
        script += "            ((i + 1 == cword)) && option=${words[i]}\n";
        script += "            ((i++)) ;;\n";
    }
    script += "        esac\n";
    script += "    done\n";
    // The "--fps=3" form: the option is the text before the first "=", and the value is what
    // follows it.
    script += "    if ((!ended)) && [[ -z $option && $cur == --*=* ]]; then\n";
    script += "        option=${cur%%=*}\n";
    script += "        value=${cur#*=}\n";
    script += "    fi\n";
    script += "    COMPREPLY=()\n";
    script += "    if [[ -n $option ]]; then\n";
    script += "        case $option in\n";
    for (const Option& option : table.options) {
        if (option.form == OptionForm::File || option.form == OptionForm::Folder ||
            option.form == OptionForm::Choice) {
            script += std::string("        ") + option.name + ") " +
                      CompleteForm(option.form, option.choices) + " ;;\n";
        }
    }
    script += "        esac\n";
    // After "--", or for a word not starting with '-', option names are not offered. Otherwise
    // every option plus --help is.
    script += "    elif ((!ended)) && [[ $cur == -* ]]; then\n";
    std::string names;
    for (const Option& option : table.options) {
        names += std::string(option.name) + " ";
    }
    names += "--help";
    script += "        mapfile -t COMPREPLY < <(compgen -W '" + names + "' -- \"$cur\")\n";
    // Operands are completed only when the program takes some.
    if (table.maxOperands != 0) {
        script += "    else\n";
        script += "        " + CompleteForm(table.operandForm, "") + "\n";
    }
    script += "    fi\n";
    script += R"(    # Each offer replaces only bash's own last word, what follows the last
    # "=" or ":" it split at: the part of the value before it is taken off.
    word=${COMP_WORDS[COMP_CWORD]}
    [[ -z ${word//[=:]/} ]] && word=
    local typed=${value:0:${#value}-${#word}}
    if [[ -n $typed ]]; then
        COMPREPLY=("${COMPREPLY[@]#"$typed"}")
    fi
}
)";
    // Binds the function to the program's name.
    script += "complete -F " + function + " " + table.program + "\n";
    return script;
}

// Text inside single quotes for zsh and fish: ' written '\''.
static std::string QuoteShell(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        // E.g. it's becomes 'it'\''s': close the quote, write an escaped quote, then reopen.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// Text as _arguments shows it in an option's [explanation] or a message:
// its brackets, colons and backslashes escaped.
static std::string EscapeZshSpec(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// The _arguments action for a value of form.
static std::string ZshAction(OptionForm form, const char* choices) {
    switch (form) {
    case OptionForm::File:
        return "_files";
    case OptionForm::Folder:
        return "_files -/";
    case OptionForm::Choice: {
        std::string words;
        // ':' separates the fields of an _arguments spec, so colons in choices are escaped.
        for (const char* c = choices; *c != '\0'; ++c) {
            words += *c == ':' ? std::string("\\:") : std::string(1, *c);
        }
        return "(" + words + ")";
    }
    default:
        // A single space makes _arguments show the message and offer no matches.
        return " ";
    }
}

std::string FormatZshCompletion(const ProgramOptions& table) {
    std::string script = std::string("#compdef ") + table.program + "\n";
    script += std::string("# zsh completion for ") + table.program +
              ", made by tessaline-docs from its option table.\n";
    // -S: "--" ends the options; each value may follow its option as the
    // next word or after "=" (the "=" of each spec).
    script += "_arguments -S \\\n";
    for (const Option& option : table.options) {
        // --version, like --help, goes alone.
        std::string spec =
            std::string(std::strcmp(option.name, VersionOptionName) == 0 ? "(- *)" : "") +
            option.name;
        if (option.form != OptionForm::Flag) {
            spec += "=";
        }
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
        // on a literal + string.
        spec += '[';
        spec += EscapeZshSpec(option.help);
        spec += ']';
        if (option.form != OptionForm::Flag) {
            // A value with no name is described as "value".
            const std::string message = *option.value != '\0' ? option.value : "value";
            spec += ':';
            spec += EscapeZshSpec(message);
            spec += ':';
            spec += ZshAction(option.form, option.choices);
        }
        script += "    " + QuoteShell(spec) + " \\\n";
    }
    script += "    '(- *)--help[print the help text and exit]'";
    if (table.maxOperands != 0) {
        const std::string message = EscapeZshSpec(table.operands);
        // "*:" repeats for any number of operands, "::" marks one optional operand, and ":" a
        // required one. E.g. maxOperands -1 and File give '*:files:_files'.
        const std::string prefix =
            table.maxOperands < 0 ? "*:" : (table.minOperands == 0 ? "::" : ":");
        script +=
            " \\\n    " + QuoteShell(prefix + message + ":" + ZshAction(table.operandForm, ""));
    }
    script += "\n";
    return script;
}

// Text inside single quotes for fish: ' and \ escaped with \.
static std::string QuoteFish(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "'";
}

std::string FormatFishCompletion(const ProgramOptions& table) {
    const std::string command = std::string("complete -c ") + table.program;
    std::string script;
    script += std::string("# fish completion for ") + table.program +
              ", made by tessaline-docs from its option table.\n";
    // File names are offered only where the program takes them.
    if (table.maxOperands == 0) {
        script += command + " -f\n";
    } else if (table.operandForm == OptionForm::Folder) {
        script += command + " -f -a '(__fish_complete_directories (commandline -ct))'\n";
    } else if (table.operandForm != OptionForm::File) {
        script += command + " -f\n";
    }
    for (const Option& option : table.options) {
        // The first two characters, the "--", are dropped for -l; e.g. "--fps" becomes "fps".
        std::string line = command + " -l " + (option.name + 2);
        switch (option.form) {
        case OptionForm::Flag:
            break;
        case OptionForm::File:
            // -r: the option needs a value. -F: files are offered for it.
            line += " -r -F";
            break;
        case OptionForm::Folder:
            // -x means -r plus -f: a value is required, and only the given arguments are offered.
            line += " -x -a '(__fish_complete_directories (commandline -ct))'";
            break;
        case OptionForm::Choice:
            line += std::string(" -x -a ") + QuoteFish(option.choices);
            break;
        default:
            line += " -x";
            break;
        }
        script += line + " -d " + QuoteFish(option.help) + "\n";
    }
    script += command + " -s h -l help -d 'print the help text and exit'\n";
    return script;
}

std::string FormatReadmeOptions(const std::vector<const ProgramOptions*>& tables) {
    std::string text;
    for (const ProgramOptions* table : tables) {
        text += std::string(text.empty() ? "" : "\n") + table->program + ".exe\n";
        const std::string help = FormatHelp(*table);
        size_t begin = 0;
        while (begin < help.size()) {
            const size_t end = help.find('\n', begin);
            // Each help line is indented two spaces under its "program.exe" heading, with a blank
            // line between programs.
            text += "  " + help.substr(begin, end - begin) + "\n";
            begin = end + 1;
        }
    }
    return text;
}
