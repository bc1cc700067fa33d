#include "runtime/qt/TextLimit.h"

#include <algorithm>
#include <limits>

#include <QLineEdit>
#include <QValidator>

namespace quarvel {

namespace {

// A validator accepts every text: the line edit keeps its text as changed
// here. It sees each change, with the cursor just after what was put in.
class LimitValidator : public QValidator {
  public:
    LimitValidator(int limit, std::function<void(int)> onCut, QObject* parent)
        : QValidator(parent), limit_(limit), onCut_(std::move(onCut)) {}

    State validate(QString& text, int& cursor) const override {
        // Counted in characters: a surrogate pair is one.
        const int excess = static_cast<int>(CharactersIn(text)) - limit_;
        if (excess <= 0) {
            return Acceptable;
        }
        // The excess characters just before the cursor, or from the end
        // where there are not as many.
        int end = std::clamp(cursor, 0, static_cast<int>(text.size()));
        int start = end;
        for (int left = excess; left > 0 && start > 0; --left) {
            start -= StepBack(text, start);
        }
        int cut = excess - CharactersIn(QStringView(text).mid(start, end - start));
        text.remove(start, end - start);
        cursor = start;
        while (cut > 0 && !text.isEmpty()) {
            text.chop(StepBack(text, static_cast<int>(text.size())));
            --cut;
        }
        cursor = std::min(cursor, static_cast<int>(text.size()));
        if (onCut_) {
            onCut_(excess);
        }
        return Acceptable;
    }

  private:
    static int CharactersIn(QStringView text) {
        int count = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())) {
                ++count;
            }
        }
        return count;
    }
    // The code units of the character ending at `at`.
    static int StepBack(const QString& text, int at) {
        return at >= 2 && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate() ? 2 : 1;
    }

    int limit_;
    std::function<void(int)> onCut_;
};

}  // namespace

void LimitText(QLineEdit& field, int limit, std::function<void(int cut)> onCut) {
    // The control cuts nothing itself: every change reaches the validator.
    field.setMaxLength(std::numeric_limits<int>::max());
    field.setValidator(new LimitValidator(limit, std::move(onCut), &field));
    // The text the field holds already.
    field.setText(field.text());
}

}  // namespace quarvel
