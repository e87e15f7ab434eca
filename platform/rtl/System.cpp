#include "rtl/System.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

#include "rtl/TypInfo.h"

namespace {

struct Registry {
    std::mutex Lock;
    std::unordered_map<int32_t, TObject*> Live;
};

// Leaked on purpose: objects may outlive static destruction (globals freed at exit).
Registry& Reg() {
    static Registry* r = new Registry;
    return *r;
}

std::atomic<int32_t> NextObjectId{0x00010000};

}  // namespace

TObject::TObject() : FObjectId(NextObjectId.fetch_add(1, std::memory_order_relaxed)) {
    Registry& r = Reg();
    std::lock_guard g(r.Lock);
    r.Live.emplace(FObjectId, this);
}

TObject::~TObject() {
    Registry& r = Reg();
    std::lock_guard g(r.Lock);
    r.Live.erase(FObjectId);
}

TClass TObject::ClassInfo() {
    static const TClass info = [] {
        auto* c = new TClassInfo;
        c->Name = "TObject";
        c->UnitName = "System";
        c->InstanceSize = sizeof(TObject);
        c->Factory = [](TComponent*) -> TObject* { return new TObject(); };
        return FinishClassInfo(c);
    }();
    return info;
}

KIVO_IMPLEMENT_CLASS(TInterfacedObject, "System")

std::string TObject::ClassName() const { return ClassType()->Name; }
TClass TObject::ClassParent() const { return ClassType()->Parent; }
bool TObject::InheritsFrom(TClass AClass) const { return ClassType()->InheritsFrom(AClass); }
std::string TObject::UnitName() const { return ClassType()->UnitName; }
std::string TObject::QualifiedClassName() const { return UnitName() + "." + ClassName(); }
int TObject::InstanceSize() const { return static_cast<int>(ClassType()->InstanceSize); }

namespace ObjectRegistry {

bool IsAlive(int32_t AObjectId) {
    Registry& r = Reg();
    std::lock_guard g(r.Lock);
    return r.Live.count(AObjectId) != 0;
}

bool IsAlive(int32_t AObjectId, const TObject* AObject) {
    Registry& r = Reg();
    std::lock_guard g(r.Lock);
    auto it = r.Live.find(AObjectId);
    return it != r.Live.end() && it->second == AObject;
}

TObject* Find(int32_t AObjectId) {
    Registry& r = Reg();
    std::lock_guard g(r.Lock);
    auto it = r.Live.find(AObjectId);
    return it == r.Live.end() ? nullptr : it->second;
}

size_t LiveCount() {
    Registry& r = Reg();
    std::lock_guard g(r.Lock);
    return r.Live.size();
}

std::vector<std::string> LiveClassNames() {
    std::map<int32_t, TObject*> ordered;
    {
        Registry& r = Reg();
        std::lock_guard g(r.Lock);
        ordered.insert(r.Live.begin(), r.Live.end());
    }
    std::vector<std::string> names;
    names.reserve(ordered.size());
    for (auto& [id, obj] : ordered) names.push_back(obj->ClassName());
    return names;
}

std::string UnfreedReport() {
    const auto names = LiveClassNames();
    if (names.empty()) return {};
    std::map<std::string, int> counts;
    std::vector<std::string> order;
    for (const auto& n : names)
        if (counts[n]++ == 0) order.push_back(n);
    std::string out = std::to_string(names.size()) + " unfreed objects: ";
    for (size_t i = 0; i < order.size(); ++i) {
        if (i) out += ", ";
        out += order[i];
        if (counts[order[i]] > 1) out += " x" + std::to_string(counts[order[i]]);
    }
    return out;
}

namespace {
std::atomic<bool> ReportAtExit{false};
void ReportUnfreedAtExit() {
    if (!ReportAtExit) return;
    const std::string report = UnfreedReport();
    if (!report.empty()) std::fprintf(stderr, "Unexpected Memory Leak: %s\n", report.c_str());
}
}  // namespace

void ReportUnfreedOnShutdown(bool AValue) {
    static const bool registered = [] {
        Reg();  // built before the exit handler is registered, so it is destroyed after it runs
        return std::atexit(ReportUnfreedAtExit) == 0;
    }();
    ReportAtExit = AValue && registered;
}

}  // namespace ObjectRegistry
