#include "rtl/System.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <memory>
#include <unordered_map>

#include "rtl/TypInfo.h"

namespace {

// Live objects by number, in pages of 64 consecutive numbers. Numbers are given out in sequence, so
// objects made together (a form's components, a model's items) share pages, and asking after them in
// turn stays in the cache however many objects live: a look-up reads the page directory, which stays
// small, and one slot. A page goes when its numbers have all been given out and its objects are gone.
// The slots hold the addresses masked, so that a leak checker does not take the registry for a
// reference: an object that nobody frees is reported as leaked.
class TLiveTable {
public:
    void Insert(int32_t AId, TObject* AObject) {
        const uint32_t key = PageKey(AId);
        TPage* page = PageOf(key);
        if (!page) {
            page = FPages.emplace(key, std::make_unique<TPage>()).first->second.get();
            Remember(key, page);
        }
        page->Slots[Slot(AId)] = Mask(AObject);
        ++page->Live;
        ++FCount;
    }

    // ANextId: the next number to be given out (pages not yet used up stay, to be filled).
    void Erase(int32_t AId, int32_t ANextId) {
        const uint32_t key = PageKey(AId);
        TPage* page = PageOf(key);
        if (!page || !page->Slots[Slot(AId)]) return;
        page->Slots[Slot(AId)] = 0;
        --page->Live;
        --FCount;
        const uint64_t pageEnd = (uint64_t(key) + 1) << PageBits;
        if (page->Live == 0 && pageEnd <= static_cast<uint32_t>(ANextId)) {
            Remember(UINT32_MAX, nullptr);
            FPages.erase(key);
        }
    }

    TObject* Find(int32_t AId) const {
        const TPage* page = PageOf(PageKey(AId));
        return page ? Unmask(page->Slots[Slot(AId)]) : nullptr;
    }

    size_t Count() const { return FCount; }

    template <class F>
    void ForEach(F AProc) const {
        for (const auto& [key, page] : FPages)
            for (uint32_t i = 0; i < PageSize; ++i)
                if (page->Slots[i]) AProc(static_cast<int32_t>((key << PageBits) | i), Unmask(page->Slots[i]));
    }

private:
    static constexpr int PageBits = 6;
    static constexpr uint32_t PageSize = 1u << PageBits;
    static constexpr uintptr_t AddressMask = ~uintptr_t(0);
    static uintptr_t Mask(TObject* AObject) { return reinterpret_cast<uintptr_t>(AObject) ^ AddressMask; }
    static TObject* Unmask(uintptr_t ASlot) { return ASlot ? reinterpret_cast<TObject*>(ASlot ^ AddressMask) : nullptr; }
    struct TPage {
        uintptr_t Slots[PageSize] = {};  // 0: free; else a masked address
        uint32_t Live = 0;
    };
    static uint32_t PageKey(int32_t AId) { return static_cast<uint32_t>(AId) >> PageBits; }
    static uint32_t Slot(int32_t AId) { return static_cast<uint32_t>(AId) & (PageSize - 1); }
    // The page of the last look-up is kept at hand: neighbours are asked after in turn.
    TPage* PageOf(uint32_t AKey) const {
        if (AKey == FLastKey) return FLastPage;
        auto it = FPages.find(AKey);
        if (it == FPages.end()) return nullptr;
        Remember(AKey, it->second.get());
        return FLastPage;
    }
    void Remember(uint32_t AKey, TPage* APage) const {
        FLastKey = AKey;
        FLastPage = APage;
    }

    std::unordered_map<uint32_t, std::unique_ptr<TPage>> FPages;
    mutable uint32_t FLastKey = UINT32_MAX;
    mutable TPage* FLastPage = nullptr;
    size_t FCount = 0;
};

struct Registry {
    std::mutex Lock;
    TLiveTable Live;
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
    r.Live.Insert(FObjectId, this);
}

TObject::~TObject() {
    Registry& r = Reg();
    std::lock_guard g(r.Lock);
    r.Live.Erase(FObjectId, NextObjectId.load(std::memory_order_relaxed));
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

bool IsAlive(int32_t AObjectId) { return Find(AObjectId) != nullptr; }

bool IsAlive(int32_t AObjectId, const TObject* AObject) { return AObject && Find(AObjectId) == AObject; }

TObject* Find(int32_t AObjectId) {
    Registry& r = Reg();
    std::lock_guard g(r.Lock);
    return r.Live.Find(AObjectId);
}

size_t LiveCount() {
    Registry& r = Reg();
    std::lock_guard g(r.Lock);
    return r.Live.Count();
}

std::vector<std::string> LiveClassNames() {
    std::map<int32_t, TObject*> ordered;
    {
        Registry& r = Reg();
        std::lock_guard g(r.Lock);
        r.Live.ForEach([&](int32_t AId, TObject* AObject) { ordered.emplace(AId, AObject); });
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
