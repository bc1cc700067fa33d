/*
 * Finds the action a key event stands for. ActionOfKey tries the rows in table order and the first
 * match wins, so an earlier row hides a later one with the same key. A row with a platform key is
 * matched by Qt's standard bindings alone; its own key texts are then not compared.
 */
#include "windows/ActionKeys.h"

#include <QKeyEvent>

namespace quarvel {

namespace {

QKeySequence::StandardKey StandardOf(PlatformKey key) {
    switch (key) {
        case PlatformKey::Save:
            return QKeySequence::Save;
        case PlatformKey::Open:
            return QKeySequence::Open;
        case PlatformKey::Copy:
            return QKeySequence::Copy;
        case PlatformKey::None:
            break;
    }
    return QKeySequence::UnknownKey;
}

bool Matches(const ActionRow& row, const QKeyEvent& event) {
    if (row.platform != PlatformKey::None) {
        return event.matches(StandardOf(row.platform));
    }
    const Qt::KeyboardModifiers pressed = event.modifiers() & ~Qt::KeypadModifier;
    for (const std::string_view text : row.keys) {
        // An empty text is skipped rather than ending the search, so texts after it still count.
        if (text.empty()) {
            continue;
        }
        // Only the first key of a sequence is compared.
        const QKeyCombination key = KeyOf(text)[0];
        if (key.key() != event.key()) {
            continue;
        }
        switch (row.modifiers) {
            case Modifiers::Exact:
                if (pressed == key.keyboardModifiers()) {
                    return true;
                }
                break;
            case Modifiers::ShiftOrNot:
                // Shift is dropped from both sides, but Ctrl and Alt must still agree: "Ctrl++"
                // takes Ctrl+Shift, not Ctrl+Alt.
                if ((pressed & ~Qt::ShiftModifier) ==
                    (key.keyboardModifiers() & ~Qt::ShiftModifier)) {
                    return true;
                }
                break;
            case Modifiers::Any:
                return true;
        }
    }
    return false;
}

}  // namespace

QKeySequence KeyOf(std::string_view text) {
    return QKeySequence::fromString(
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
        QKeySequence::PortableText);
}

const ActionRow* ActionOfKey(const QKeyEvent& event) {
    for (const ActionRow& row : kDisplayActions) {
        if (Matches(row, event)) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace quarvel
