// The forward-only JSON reader on arbitrary text: every value walked by its kind, as the readers
// of records do, then skipped wholesale by a second reader. Only the reader's exception may leave.
#include <cstdint>
#include <string>

#include "fnc/TMSFNCJSONReader.h"

namespace {

void Walk(TTMSFNCJSONReader& R, int ABudget) {
    while (ABudget-- > 0) {
        switch (R.Peek()) {
            case TTMSFNCJSONToken::BeginArray: R.ReadBeginArray(); break;
            case TTMSFNCJSONToken::EndArray: R.ReadEndArray(); break;
            case TTMSFNCJSONToken::BeginObject: R.ReadBeginObject(); break;
            case TTMSFNCJSONToken::EndObject: R.ReadEndObject(); break;
            case TTMSFNCJSONToken::Name: R.ReadName(); break;
            case TTMSFNCJSONToken::String: R.ReadString(); break;
            case TTMSFNCJSONToken::Number: {
                const std::string text = R.ReadNumberText();
                TTMSFNCJSONReader number(text);
                try {
                    number.ReadInteger();
                } catch (const Exception&) {
                }
                break;
            }
            case TTMSFNCJSONToken::Boolean: R.ReadBoolean(); break;
            case TTMSFNCJSONToken::Null: R.ReadNull(); break;
            case TTMSFNCJSONToken::EndDocument: return;
        }
        R.HasNext();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    const std::string text(reinterpret_cast<const char*>(AData), ASize);
    try {
        TTMSFNCJSONReader reader(text);
        Walk(reader, 1 << 20);
    } catch (const ETMSFNCJSONReaderException&) {
    }
    try {
        TTMSFNCJSONReader skipper(text);
        skipper.SkipValue();
        skipper.Peek();
    } catch (const ETMSFNCJSONReaderException&) {
    }
    return 0;
}
