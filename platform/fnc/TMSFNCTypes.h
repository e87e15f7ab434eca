// The pack's generic lists: an owning object list, value lists and an owning dictionary. They are
// objects (so that published properties can hold them) and they tell the persistence what they hold,
// so the record JSON form writes them as arrays and fills them back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

enum class TTMSFNCListKind { Objects, Strings, Integers, Doubles, Dictionary };

// What the persistence needs of a list, whatever it holds.
class TTMSFNCListBase : public TObject {
    KIVO_CLASS(TTMSFNCListBase, TObject)
public:
    virtual TTMSFNCListKind ListKind() const = 0;
    virtual TClass ListElementClass() const { return nullptr; }  // object lists and dictionaries
    virtual int ListCount() const = 0;
    virtual void ListClear() = 0;
    // Objects (lists and dictionary values); AddListObject takes ownership of AObject.
    virtual TObject* ListObject(int) const { return nullptr; }
    virtual void AddListObject(TObject* AObject) { delete AObject; }
    // Dictionary keys; AddListPair takes ownership of AObject.
    virtual std::string ListKey(int) const { return {}; }
    virtual void AddListPair(const std::string&, TObject* AObject) { delete AObject; }
    // Values of string, integer and double lists.
    virtual std::string ListString(int) const { return {}; }
    virtual void AddListString(const std::string&) {}
    virtual int64_t ListInteger(int) const { return 0; }
    virtual void AddListInteger(int64_t) {}
    virtual double ListDouble(int) const { return 0; }
    virtual void AddListDouble(double) {}

protected:
    [[noreturn]] static void IndexError(int AIndex) {
        throw EListError(Format("List index out of bounds (%d)", AIndex));
    }
};

// An ordered list of objects of class T (or descendants); owns them unless told otherwise.
template <class T>
class TTMSFNCObjectList : public TTMSFNCListBase {
public:
    explicit TTMSFNCObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
    ~TTMSFNCObjectList() override { Clear(); }

    int Count() const { return static_cast<int>(FItems.size()); }
    T* Items(int AIndex) const {
        if (AIndex < 0 || AIndex >= Count()) IndexError(AIndex);
        return FItems[static_cast<size_t>(AIndex)];
    }
    T* operator[](int AIndex) const { return Items(AIndex); }
    int Add(T* AItem) {
        FItems.push_back(AItem);
        return Count() - 1;
    }
    void Insert(int AIndex, T* AItem) {
        if (AIndex < 0 || AIndex > Count()) IndexError(AIndex);
        FItems.insert(FItems.begin() + AIndex, AItem);
    }
    int IndexOf(const T* AItem) const {
        auto it = std::find(FItems.begin(), FItems.end(), AItem);
        return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
    }
    // Takes the item out of the list without freeing it.
    T* Extract(T* AItem) {
        const int i = IndexOf(AItem);
        if (i < 0) return nullptr;
        FItems.erase(FItems.begin() + i);
        return AItem;
    }
    void Delete(int AIndex) {
        T* item = Items(AIndex);
        FItems.erase(FItems.begin() + AIndex);
        if (FOwnsObjects) delete item;
    }
    int Remove(T* AItem) {
        const int i = IndexOf(AItem);
        if (i >= 0) Delete(i);
        return i;
    }
    void Clear() {
        std::vector<T*> items;
        items.swap(FItems);
        if (FOwnsObjects)
            for (auto it = items.rbegin(); it != items.rend(); ++it) delete *it;
    }
    T* First() const { return Items(0); }
    T* Last() const { return Items(Count() - 1); }
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool AValue) { FOwnsObjects = AValue; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

    TTMSFNCListKind ListKind() const override { return TTMSFNCListKind::Objects; }
    TClass ListElementClass() const override { return T::ClassInfo(); }
    int ListCount() const override { return Count(); }
    void ListClear() override { Clear(); }
    TObject* ListObject(int AIndex) const override { return Items(AIndex); }
    void AddListObject(TObject* AObject) override {
        auto* item = dynamic_cast<T*>(AObject);
        if (!item) {
            delete AObject;
            throw EListError("Object does not fit the list's element class");
        }
        Add(item);
    }

private:
    std::vector<T*> FItems;
    bool FOwnsObjects;
};

// A list of strings, integers or doubles.
template <class V>
class TTMSFNCList : public TTMSFNCListBase {
    static_assert(std::is_same_v<V, std::string> || std::is_integral_v<V> || std::is_floating_point_v<V>,
                  "a value list holds strings, integers or doubles");

public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const V& Items(int AIndex) const {
        if (AIndex < 0 || AIndex >= Count()) IndexError(AIndex);
        return FItems[static_cast<size_t>(AIndex)];
    }
    const V& operator[](int AIndex) const { return Items(AIndex); }
    int Add(V AValue) {
        FItems.push_back(std::move(AValue));
        return Count() - 1;
    }
    void Delete(int AIndex) {
        Items(AIndex);
        FItems.erase(FItems.begin() + AIndex);
    }
    int IndexOf(const V& AValue) const {
        auto it = std::find(FItems.begin(), FItems.end(), AValue);
        return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
    }
    void Clear() { FItems.clear(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

    TTMSFNCListKind ListKind() const override {
        if constexpr (std::is_same_v<V, std::string>) return TTMSFNCListKind::Strings;
        else if constexpr (std::is_integral_v<V>) return TTMSFNCListKind::Integers;
        else return TTMSFNCListKind::Doubles;
    }
    int ListCount() const override { return Count(); }
    void ListClear() override { Clear(); }
    std::string ListString(int AIndex) const override {
        if constexpr (std::is_same_v<V, std::string>) return Items(AIndex);
        else return {};
    }
    void AddListString(const std::string& AValue) override {
        if constexpr (std::is_same_v<V, std::string>) Add(AValue);
    }
    int64_t ListInteger(int AIndex) const override {
        if constexpr (std::is_integral_v<V>) return static_cast<int64_t>(Items(AIndex));
        else return 0;
    }
    void AddListInteger(int64_t AValue) override {
        if constexpr (std::is_integral_v<V>) Add(static_cast<V>(AValue));
    }
    double ListDouble(int AIndex) const override {
        if constexpr (std::is_floating_point_v<V>) return static_cast<double>(Items(AIndex));
        else return 0;
    }
    void AddListDouble(double AValue) override {
        if constexpr (std::is_floating_point_v<V>) Add(static_cast<V>(AValue));
    }

private:
    std::vector<V> FItems;
};

// Objects of class T by string key (compared exactly), in order of addition; owns its values.
template <class T>
class TTMSFNCObjectDictionary : public TTMSFNCListBase {
public:
    ~TTMSFNCObjectDictionary() override { Clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EListError "Duplicates not allowed" for a key that is already there.
    void Add(const std::string& AKey, T* AValue) {
        if (ContainsKey(AKey)) {
            delete AValue;
            throw EListError("Duplicates not allowed");
        }
        FItems.emplace_back(AKey, AValue);
    }
    bool TryGetValue(const std::string& AKey, T*& AValue) const {
        for (auto& [k, v] : FItems)
            if (k == AKey) {
                AValue = v;
                return true;
            }
        AValue = nullptr;
        return false;
    }
    bool ContainsKey(const std::string& AKey) const {
        T* v;
        return TryGetValue(AKey, v);
    }
    const std::pair<std::string, T*>& Pairs(int AIndex) const {
        if (AIndex < 0 || AIndex >= Count()) IndexError(AIndex);
        return FItems[static_cast<size_t>(AIndex)];
    }
    void Clear() {
        std::vector<std::pair<std::string, T*>> items;
        items.swap(FItems);
        for (auto& [k, v] : items) delete v;
    }

    TTMSFNCListKind ListKind() const override { return TTMSFNCListKind::Dictionary; }
    TClass ListElementClass() const override { return T::ClassInfo(); }
    int ListCount() const override { return Count(); }
    void ListClear() override { Clear(); }
    TObject* ListObject(int AIndex) const override { return Pairs(AIndex).second; }
    std::string ListKey(int AIndex) const override { return Pairs(AIndex).first; }
    void AddListPair(const std::string& AKey, TObject* AObject) override {
        auto* item = dynamic_cast<T*>(AObject);
        if (!item) {
            delete AObject;
            throw EListError("Object does not fit the dictionary's value class");
        }
        Add(AKey, item);
    }

private:
    std::vector<std::pair<std::string, T*>> FItems;
};
