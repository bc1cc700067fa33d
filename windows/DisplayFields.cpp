/*
 * Forwards each call to the fields handed over; until then reads give the default texts, so
 * callers need no null check.
 */
#include "windows/DisplayFields.h"

namespace quarvel {

FieldText HandedFields::IterationsText() const {
    return fields_ != nullptr ? fields_->IterationsText() : DefaultTextOf(Field::Iterations);
}

FieldText HandedFields::StepsText() const {
    return fields_ != nullptr ? fields_->StepsText() : DefaultTextOf(Field::Steps);
}

RegionTexts HandedFields::TypedRegion() const {
    if (fields_ != nullptr) {
        return fields_->TypedRegion();
    }
    return {DefaultTextOf(Field::XLow), DefaultTextOf(Field::XHigh), DefaultTextOf(Field::YLow),
            DefaultTextOf(Field::YHigh)};
}

// Before a hand-over the text is dropped, not kept for the fields that come later.
void HandedFields::SetText(Field field, const std::string& text) {
    if (fields_ != nullptr) {
        fields_->SetText(field, text);
    }
}

}  // namespace quarvel
