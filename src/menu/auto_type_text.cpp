/*
 * Moves the label's text into `word` at start, then a timed routine appends it back one whole
 * UTF-8 code point at a time.
 */
#include "menu/auto_type_text.h"

#include "platform/ui/text_metrics.h"
#include "platform/ui/widgets.h"

using namespace eng;

void AutoTypeText::Describe(TypeBuilder<AutoTypeText>& t) {
    t.field("word", &AutoTypeText::word).op("Type", &AutoTypeText::Type);
}

void AutoTypeText::Start() {
    Text* label = GetComponent<Text>();
    if (!label) return;
    word = label->text;
    label->text.clear();
    StartCoroutine(Type(), "Type");
}

void AutoTypeText::OnDisable() {
    if (Text* label = GetComponent<Text>()) label->text.clear();
}

Routine AutoTypeText::Type() {
    // A private copy: changing `word` while the routine waits alters neither the loop's bound nor
    // the text being typed.
    const std::string full = word;
    for (size_t i = 0; i < full.size();) {
        const size_t n = CodePointLength(full, i);
        // Four UTF-8 bytes are two 16-bit units: the first step shows nothing yet.
        if (n == 4) co_await WaitForSeconds{kSecondsPerCharacter};
        co_await WaitForSeconds{kSecondsPerCharacter};
        if (Text* label = GetComponent<Text>()) label->text += full.substr(i, n);
        i += n;
    }
}
