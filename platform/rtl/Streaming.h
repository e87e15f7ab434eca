// Component streaming in the form-file text: `object Name: TClass`, `Property = value`, nested
// objects, `end`. The text is our only stored form of a component tree; forms, frames and data
// modules are read from it at construction and the object inspector exports components into it.
//
// Reading creates child components by registered class (FindClass) owned by the root (an inline
// frame owns its own children), sets published properties through the run-time type information,
// binds events to the root's published methods, resolves component references once the whole text
// is read, and then calls Loaded on every component read, in read order. While a component is read
// it carries csLoading and csReading. Malformed text raises EParserError "... on line N"; a partly
// read tree stays consistent (all created components owned, no pending references, flags cleared).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/UITypes.h"

class TReader;
class TWriter;
class TStream;

namespace streaming {
struct TTextValue;
struct TTextProperty;
class TTextReader;
class TTextWriter;
}  // namespace streaming

using TReaderProc = std::function<void(TReader*)>;
using TWriterProc = std::function<void(TWriter*)>;
using TStreamProc = std::function<void(TStream*)>;

// What DefineProperties talks to: a reader or a writer, asked for extra, unpublished properties.
class TFiler : public TObject {
    KIVO_CLASS(TFiler, TObject)
public:
    // A property written as an ordinary value (or list of values) through the reader or writer.
    virtual void DefineProperty(const std::string& AName, const TReaderProc& AReadData, const TWriterProc& AWriteData,
                                bool AHasData) = 0;
    // A property written as `{ hex }`: the callbacks get a stream positioned at its start.
    virtual void DefineBinaryProperty(const std::string& AName, const TStreamProc& AReadData,
                                      const TStreamProc& AWriteData, bool AHasData) = 0;
    TComponent* Root() const { return FRoot; }
    TComponent* LookupRoot() const { return FLookupRoot; }
    // There is no ancestor comparison: every stored value differing from its default is written.
    TPersistent* Ancestor() const { return nullptr; }

protected:
    TFiler(TComponent* ARoot, TComponent* ALookupRoot) : FRoot(ARoot), FLookupRoot(ALookupRoot) {}
    TComponent* FRoot;
    TComponent* FLookupRoot;
};

enum class TValueType { vaNull, vaList, vaInt64, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary, vaSet, vaNil, vaCollection };

// Hands the value of one defined property to its read callback. The read functions raise EReadError
// for a value of another type; the caller turns that into an EParserError naming the line.
class TReader : public TFiler {
    KIVO_CLASS(TReader, TFiler)
public:
    void DefineProperty(const std::string& AName, const TReaderProc& AReadData, const TWriterProc& AWriteData,
                        bool AHasData) override;
    void DefineBinaryProperty(const std::string& AName, const TStreamProc& AReadData, const TStreamProc& AWriteData,
                              bool AHasData) override;

    TValueType NextValue() const;  // vaNull at the end of a list
    bool EndOfList() const;
    void ReadListBegin();
    void ReadListEnd();
    std::string ReadString();
    int ReadInteger();  // 32-bit range
    int64_t ReadInt64();
    double ReadFloat();
    bool ReadBoolean();
    std::string ReadIdent();

private:
    friend class streaming::TTextReader;
    TReader(TComponent* ARoot, TComponent* ALookupRoot, std::string APropName);
    const streaming::TTextValue& Current() const;
    void Step();
    // Runs the found read callback over AValue; raises when the callback left part of it unread.
    void ReadDefined(const streaming::TTextValue& AValue);

    struct TFrame {
        const streaming::TTextValue* Base;
        size_t Count;
        size_t Index;
    };
    std::string FPropName;
    bool FFound = false;
    TReaderProc FRead;
    TStreamProc FReadBinary;
    std::vector<TFrame> FFrames;
};

// Collects the values that a defined property's write callback gives, as text.
class TWriter : public TFiler {
    KIVO_CLASS(TWriter, TFiler)
public:
    ~TWriter() override;
    void DefineProperty(const std::string& AName, const TReaderProc& AReadData, const TWriterProc& AWriteData,
                        bool AHasData) override;
    void DefineBinaryProperty(const std::string& AName, const TStreamProc& AReadData, const TStreamProc& AWriteData,
                              bool AHasData) override;

    void WriteListBegin();
    void WriteListEnd();
    void WriteString(const std::string& AValue);
    void WriteInteger(int64_t AValue);
    void WriteFloat(double AValue);
    void WriteBoolean(bool AValue);
    void WriteIdent(const std::string& AValue);

private:
    friend class streaming::TTextWriter;
    TWriter(TComponent* ARoot, TComponent* ALookupRoot, std::string APrefix, std::vector<streaming::TTextProperty>* AOut);
    void Append(streaming::TTextValue&& AValue);

    std::string FPrefix;
    std::vector<streaming::TTextProperty>* FOut;
    std::vector<std::string> FWritten;             // defined names already written for this object
    std::vector<streaming::TTextValue> FStack;     // open lists; [0] collects the property's value
};

// -- Reading and writing --------------------------------------------------------------------------

// Reads the text into an existing root; the text's class must be the root's class or an ancestor of it.
void ReadComponentFromText(const std::string& AText, TComponent* ARoot);
// Creates the root by the text's registered class with AOwner and reads the text into it; a text
// that starts with `inherited` adds to the class's registered texts, which are read first unless the
// constructor did. On an error the new root is freed and the exception passed on.
TComponent* CreateComponentFromText(const std::string& AText, TComponent* AOwner);
// Reads the texts registered for the instance's class and each ancestor up to (not including)
// ARootAncestor (nullptr: all ancestors), base first, as one load (Loaded runs once per component,
// after the last text). An `inline` frame created by a reader gets the same, unless its constructor
// read its texts itself. False when no text is registered for any of those classes.
bool InitInheritedComponent(TComponent* AInstance, TClass ARootAncestor);

// The text of a component and its children (GetChildren), with every stored published property that
// differs from its default.
std::string WriteComponentToText(TComponent* AComponent);

// -- Registered form texts ------------------------------------------------------------------------

// Registers (or replaces) the form-file text of a class; kivo_embed_form_texts generates the calls.
void RegisterFormText(const std::string& AClassName, const char* AText);
void UnregisterFormText(const std::string& AClassName);
std::optional<std::string> FindFormText(std::string_view AClassName);

// -- References across roots ----------------------------------------------------------------------

// Answers a top-level component (form, data module) by name; the forms layer registers one.
using TFindGlobalComponent = TComponent* (*)(const std::string& AName);
void RegisterFindGlobalComponentProc(TFindGlobalComponent AProc);
void UnregisterFindGlobalComponentProc(TFindGlobalComponent AProc);
TComponent* FindGlobalComponent(const std::string& AName);
// References of the form Root.Component whose root did not exist yet when they were read wait here;
// each finished read retries them, and so does this call (for example after creating a data module).
void GlobalFixupReferences();
int PendingGlobalFixupCount();

// -- Identifiers for integer values ---------------------------------------------------------------

// The colour constants of rtl/UITypes.h by name (clBtnFace ...).
bool ColorToIdent(TColor AColor, std::string& AIdent);
bool IdentToColor(std::string_view AIdent, TColor& AColor);
// Names for values of an integer type (by type name, e.g. "TCursor"); TColor is built in.
void RegisterIntegerConsts(const std::string& ATypeName, std::vector<std::pair<std::string, int64_t>> AConsts);
