// Fuzz target: any bytes as Shift-JIS and as UTF-8 text through the strict
// and both lenient conversions. Where the strict one succeeds, the lenient
// ones must give the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text/text_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // the converter takes terminated texts
    const char* pairs[][2] = {{"UTF-8", "CP932"}, {"CP932", "UTF-8"}};
    for (auto& pair : pairs) {
        std::string strict = platform::ConvertText(pair[0], pair[1], text.c_str());
        std::string perByte = platform::ConvertText(pair[0], pair[1], text.c_str(), platform::kQuestionMarkPerByte);
        std::string drop = platform::ConvertText(pair[0], pair[1], text.c_str(), platform::kDropWholeCharacters);
        if (!strict.empty() && (perByte != strict || drop != strict)) std::abort();
    }
    return 0;
}
