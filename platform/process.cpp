// What running another program means on every system; see process.h.
#include "platform/process.h"

// Splits messageText at each '\n', keeping a final line that has none and dropping lines of only
// spaces or tabs; "a\r\n\n b \n" gives "a" and " b".
std::vector<std::string> ChildMessageLines(const ChildProcess& child) {
    std::vector<std::string> lines;
    const std::string& text = child.messageText;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(begin, end - begin);
        // Removing trailing '\r' makes CRLF output match plain '\n' output; leading white space
        // and trailing tabs stay.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        if (line.find_first_not_of(" \t") != std::string::npos) {
            lines.push_back(line);
        }
        // After a final '\n', begin reaches text.size(), so the loop adds no extra empty line.
        begin = end + 1;
    }
    return lines;
}

std::string LastChildMessage(const ChildProcess& child) {
    const std::vector<std::string> lines = ChildMessageLines(child);
    return lines.empty() ? "no message" : lines.back();
}
