// The pack's generic lists: an owning object list, value lists and an owning dictionary. They are
// objects (so that published properties can hold them) and they tell the persistence what they hold,
// so the record JSON form writes them as arrays and fills them back. Ownership is in the types: what
// a list takes comes in as std::unique_ptr.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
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
    // Objects (lists and dictionary values); a list that cannot hold AObject frees it.
    virtual TObject* ListObject(int) const { return nullptr; }
    virtual void AddListObject(std::unique_ptr<TObject>) {}
    // Dictionary keys.
    virtual std::string ListKey(int) const { return {}; }
    virtual void AddListPair(const std::string&, std::unique_ptr<TObject>) {}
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

// Walks a container of std::unique_ptr<T> as T*, so that `for (T* item : list)` reads as the list
// it stands for.
template <class T, class It>
class TOwnedIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T* const*;
    using reference = T*;

    TOwnedIterator() = default;
    explicit TOwnedIterator(It AIt) : FIt(AIt) {}
    T* operator*() const { return FIt->get(); }
    TOwnedIterator& operator++() {
        ++FIt;
        return *this;
    }
    TOwnedIterator operator++(int) { return TOwnedIterator(FIt++); }
    bool operator==(const TOwnedIterator&) const = default;

private:
    It FIt{};
};

// An ordered list of objects of class T (or descendants) that owns them: items come in as
// std::unique_ptr and leave the same way (Extract), or are freed by Delete, Remove and Clear.
template <class T>
class TTMSFNCObjectList : public TTMSFNCListBase {
    using TItems = std::vector<std::unique_ptr<T>>;

public:
    ~TTMSFNCObjectList() override { Clear(); }

    int Count() const { return static_cast<int>(FItems.size()); }
    T* Items(int AIndex) const {
        if (AIndex < 0 || AIndex >= Count()) IndexError(AIndex);
        return FItems[static_cast<size_t>(AIndex)].get();
    }
    T* operator[](int AIndex) const { return Items(AIndex); }
    int Add(std::unique_ptr<T> AItem) {
        FItems.push_back(std::move(AItem));
        return Count() - 1;
    }
    void Insert(int AIndex, std::unique_ptr<T> AItem) {
        if (AIndex < 0 || AIndex > Count()) IndexError(AIndex);
        FItems.insert(FItems.begin() + AIndex, std::move(AItem));
    }
    int IndexOf(const T* AItem) const {
        auto it = std::find_if(FItems.begin(), FItems.end(), [AItem](const auto& p) { return p.get() == AItem; });
        return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
    }
    // Takes the item out of the list and hands it to the caller; nullptr when it is not in the list.
    std::unique_ptr<T> Extract(T* AItem) {
        const int i = IndexOf(AItem);
        if (i < 0) return nullptr;
        std::unique_ptr<T> item = std::move(FItems[static_cast<size_t>(i)]);
        FItems.erase(FItems.begin() + i);
        return item;
    }
    void Delete(int AIndex) {
        if (AIndex < 0 || AIndex >= Count()) IndexError(AIndex);
        std::unique_ptr<T> item = std::move(FItems[static_cast<size_t>(AIndex)]);
        FItems.erase(FItems.begin() + AIndex);
    }
    int Remove(T* AItem) {
        const int i = IndexOf(AItem);
        if (i >= 0) Delete(i);
        return i;
    }
    // Frees the items, last first.
    void Clear() {
        TItems items;
        items.swap(FItems);
        while (!items.empty()) items.pop_back();
    }
    T* First() const { return Items(0); }
    T* Last() const { return Items(Count() - 1); }
    auto begin() const { return TOwnedIterator<T, typename TItems::const_iterator>(FItems.begin()); }
    auto end() const { return TOwnedIterator<T, typename TItems::const_iterator>(FItems.end()); }

    TTMSFNCListKind ListKind() const override { return TTMSFNCListKind::Objects; }
    TClass ListElementClass() const override { return T::ClassInfo(); }
    int ListCount() const override { return Count(); }
    void ListClear() override { Clear(); }
    TObject* ListObject(int AIndex) const override { return Items(AIndex); }
    void AddListObject(std::unique_ptr<TObject> AObject) override {
        if (!dynamic_cast<T*>(AObject.get())) throw EListError("Object does not fit the list's element class");
        Add(std::unique_ptr<T>(static_cast<T*>(AObject.release())));
    }

private:
    TItems FItems;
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
    // Raises EListError "Duplicates not allowed" for a key that is already there (AValue is freed).
    void Add(const std::string& AKey, std::unique_ptr<T> AValue) {
        if (ContainsKey(AKey)) throw EListError("Duplicates not allowed");
        FItems.emplace_back(AKey, std::move(AValue));
    }
    bool TryGetValue(const std::string& AKey, T*& AValue) const {
        for (auto& [k, v] : FItems)
            if (k == AKey) {
                AValue = v.get();
                return true;
            }
        AValue = nullptr;
        return false;
    }
    bool ContainsKey(const std::string& AKey) const {
        T* v;
        return TryGetValue(AKey, v);
    }
    const std::string& Keys(int AIndex) const { return Pair(AIndex).first; }
    T* Values(int AIndex) const { return Pair(AIndex).second.get(); }
    void Clear() {
        std::vector<std::pair<std::string, std::unique_ptr<T>>> items;
        items.swap(FItems);
    }

    TTMSFNCListKind ListKind() const override { return TTMSFNCListKind::Dictionary; }
    TClass ListElementClass() const override { return T::ClassInfo(); }
    int ListCount() const override { return Count(); }
    void ListClear() override { Clear(); }
    TObject* ListObject(int AIndex) const override { return Values(AIndex); }
    std::string ListKey(int AIndex) const override { return Keys(AIndex); }
    void AddListPair(const std::string& AKey, std::unique_ptr<TObject> AObject) override {
        if (!dynamic_cast<T*>(AObject.get())) throw EListError("Object does not fit the dictionary's value class");
        Add(AKey, std::unique_ptr<T>(static_cast<T*>(AObject.release())));
    }

private:
    const std::pair<std::string, std::unique_ptr<T>>& Pair(int AIndex) const {
        if (AIndex < 0 || AIndex >= Count()) IndexError(AIndex);
        return FItems[static_cast<size_t>(AIndex)];
    }
    std::vector<std::pair<std::string, std::unique_ptr<T>>> FItems;
};
