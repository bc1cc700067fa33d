#include "actions/DisplayActions.h"

namespace quarvel {

namespace {

// Every id in its own place: ActionRowOf indexes the table by id.
constexpr bool RowsInIdOrder() {
    for (std::size_t i = 0; i < kDisplayActions.size(); ++i) {
        if (static_cast<std::size_t>(kDisplayActions[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInIdOrder(), "kDisplayActions must list the actions in the order of their ids");
static_assert(kDisplayActions.size() == static_cast<std::size_t>(Action::ShowContextMenu) + 1,
              "every action needs a row");

// The help text's key column: as wide as the options' column.
constexpr std::size_t kKeyColumn = 20;

}  // namespace

std::string KeysText(const ActionRow& row) {
    std::string text;
    for (const std::string_view key : row.keys) {
        if (key.empty()) {
            continue;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += key;
    }
    return text;
}

std::string KeysHelp() {
    std::string help = "Keys in the display window:\n";
    for (const ActionRow& row : kDisplayActions) {
        const std::string keys = KeysText(row);
        const std::string gap = keys.size() < kKeyColumn
                                    ? std::string(kKeyColumn - keys.size(), ' ')
                                    : "\n" + std::string(kKeyColumn + 2, ' ');
        help += "  " + keys + gap + std::string(row.help) + "\n";
    }
    return help;
}

}  // namespace quarvel
