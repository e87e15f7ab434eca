// The root class, class references and the process-wide registry of live objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TObject;
struct TClassInfo;
using TClass = const TClassInfo*;

// Declares the class-descriptor members of a class; the descriptor itself is defined in the
// unit's .cpp with KIVO_BEGIN_CLASS ... KIVO_END_CLASS.
#define KIVO_CLASS(Cls, Parent)                                        \
public:                                                                \
    using inherited = Parent;                                          \
    static constexpr const char* StaticClassName = #Cls;               \
    static TClass ClassInfo();                                         \
    TClass ClassType() const override { return Cls::ClassInfo(); }

class TObject {
public:
    TObject();
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject();

    static constexpr const char* StaticClassName = "TObject";
    static TClass ClassInfo();
    virtual TClass ClassType() const { return ClassInfo(); }

    std::string ClassName() const;
    TClass ClassParent() const;
    bool InheritsFrom(TClass AClass) const;
    std::string UnitName() const;
    std::string QualifiedClassName() const;
    int InstanceSize() const;

    // Unique per object and never reused in the process; stands in for the object's address.
    virtual int32_t GetHashCode() const { return FObjectId; }
    virtual bool Equals(const TObject* AObject) const { return AObject == this; }
    virtual std::string ToString() const { return ClassName(); }

    // Identity in the liveness registry; independent of GetHashCode, which classes may override.
    int32_t ObjectId() const { return FObjectId; }

private:
    int32_t FObjectId;
};

// Base of the classes that implement a reference-counted interface (ILogger ...). The count is
// the std::shared_ptr's that holds the interface; the object goes with the last reference.
class TInterfacedObject : public TObject {
    KIVO_CLASS(TInterfacedObject, TObject)
};

template <class T>
T* As(TObject* AObject) { return dynamic_cast<T*>(AObject); }
template <class T>
const T* As(const TObject* AObject) { return dynamic_cast<const T*>(AObject); }

// Process-wide list of every live TObject, keyed by ObjectId.
namespace ObjectRegistry {
bool IsAlive(int32_t AObjectId);
bool IsAlive(int32_t AObjectId, const TObject* AObject);
TObject* Find(int32_t AObjectId);
size_t LiveCount();
// Class names of the objects alive now, one entry per object, ordered by creation.
std::vector<std::string> LiveClassNames();
// "N unfreed objects: TFoo, TBar x2" or the empty string when nothing is left.
std::string UnfreedReport();
// With AValue true, the objects still alive when the process exits are listed on standard error
// ("Unexpected Memory Leak: " and the report), as a memory manager's leak report would.
void ReportUnfreedOnShutdown(bool AValue);
}  // namespace ObjectRegistry

// A reference that asks the liveness registry before it hands out the object,
// so a destroyed object is reported as gone and never dereferenced.
template <class T>
class TWeakRef {
public:
    TWeakRef() = default;
    TWeakRef(T* AObject) { Assign(AObject); }  // NOLINT: implicit on purpose, like a raw pointer
    void Assign(T* AObject) {
        FObject = AObject;
        FId = AObject ? static_cast<const TObject*>(AObject)->ObjectId() : 0;
    }
    TWeakRef& operator=(T* AObject) {
        Assign(AObject);
        return *this;
    }
    T* Get() const { return FObject && ObjectRegistry::IsAlive(FId, FObject) ? FObject : nullptr; }
    bool Assigned() const { return FObject != nullptr; }  // was set, alive or not
    bool Alive() const { return Get() != nullptr; }
    int32_t Id() const { return FId; }
    T* Unchecked() const { return FObject; }  // only for identity comparisons, never dereference

private:
    T* FObject = nullptr;
    int32_t FId = 0;
};
