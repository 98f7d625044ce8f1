// Manual pages, completions and the README's option list from the option
// tables; see documents.h.
#include "tools/docs/documents.h"

#include <cctype>

// Text as roff reads it in running text: a backslash is written \e, a
// hyphen \- (so that options copy as the hyphen a shell needs), and a line
// that would start with a control character is guarded with \&.
static std::string EscapeRoff(const std::string& text) {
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
    while (begin <= text.size()) {
        size_t end = text.find("\n\n", begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string paragraph = text.substr(begin, end - begin);
        begin = end + 2;
        if (paragraph.empty()) {
            continue;
        }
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
    if (option.name[0] != '-') {
        return ".TP\n.I " + EscapeRoff(synopsis) + "\n";
    }
    const size_t space = synopsis.find(' ');
    if (space == std::string::npos) {
        return ".TP\n.B " + EscapeRoff(synopsis) + "\n";
    }
    if (option.form == OptionForm::Choice && *option.value == '\0') {
        return ".TP\n.B \"" + EscapeRoff(synopsis) + "\"\n";
    }
    return ".TP\n.BI \"" + EscapeRoff(synopsis.substr(0, space + 1)) + "\" \"" +
           EscapeRoff(synopsis.substr(space + 1)) + "\"\n";
}

std::string FormatManPage(const ProgramOptions& table, const std::string& version,
                          const std::vector<const ProgramOptions*>& others) {
    const std::string section = std::to_string(table.manSection);
    std::string page;
    page += ".\\\" Made by tessaline-docs from the program's option table; not edited by hand.\n";
    page += ".TH " + EscapeRoff(UpperCase(table.program)) + " " + section + " \"\" \"Tessaline " +
            version + "\" \"Tessaline\"\n";
    page += ".SH NAME\n" + EscapeRoff(table.program) + " \\- " + EscapeRoff(table.summary) + "\n";
    page += ".SH SYNOPSIS\n.B " + EscapeRoff(table.program) + "\n.RI [ options ]";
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
        page += FormatOptionTag(option) + EscapeRoff(DescribeOption(option)) + "\n";
    }
    const struct {
        const char* heading;
        const char* text;
    } sections[] = {
        {"EXIT STATUS", table.exitStatus}, {"FILES", table.files}, {"EXAMPLES", table.examples}};
    for (const auto& part : sections) {
        if (*part.text != '\0') {
            page += std::string(".SH ") + part.heading + "\n" + FormatParagraphs(part.text);
        }
    }
    std::string seeAlso;
    for (const ProgramOptions* other : others) {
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
    std::string name = "_";
    for (const char c : program) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// The lines that fill COMPREPLY with what a value of form may be.
static std::string CompleteForm(OptionForm form, const char* choices) {
    switch (form) {
    case OptionForm::File:
        return "compopt -o filenames; mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")";
    case OptionForm::Folder:
        return "compopt -o filenames; mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")";
    case OptionForm::Choice:
        return std::string("mapfile -t COMPREPLY < <(compgen -W '") + choices + "' -- \"$cur\")";
    default:
        return "COMPREPLY=()";
    }
}

std::string FormatBashCompletion(const ProgramOptions& table) {
    const std::string function = FunctionName(table.program);
    std::string script;
    script += std::string("# bash completion for ") + table.program +
              ", made by tessaline-docs from its option table.\n";
    script += function + "()\n{\n";
    script += "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n";
    script += "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n";
    script += "    case $prev in\n";
    std::string names;
    for (const Option& option : table.options) {
        names += std::string(option.name) + " ";
        if (option.form != OptionForm::Flag) {
            script += std::string("    ") + option.name + ")\n        " +
                      CompleteForm(option.form, option.choices) + "\n        return ;;\n";
        }
    }
    names += "--help";
    script += "    esac\n";
    script += "    if [[ $cur == -* ]]; then\n";
    script += "        mapfile -t COMPREPLY < <(compgen -W '" + names + "' -- \"$cur\")\n";
    script += "        return\n    fi\n";
    if (table.maxOperands != 0) {
        script += "    " + CompleteForm(table.operandForm, "") + "\n";
    } else {
        script += "    COMPREPLY=()\n";
    }
    script += "}\n";
    script += "complete -F " + function + " " + table.program + "\n";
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
            text += "  " + help.substr(begin, end - begin) + "\n";
            begin = end + 1;
        }
    }
    return text;
}
