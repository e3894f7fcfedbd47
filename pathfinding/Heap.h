// The open set of the path search: a binary heap of fixed capacity over items that carry
// their own slot number, so membership and priority updates are one lookup each. The
// heap holds plain pointers; it neither owns nor copies its items, and it never
// allocates after construction.
#pragma once
#include <memory>

// Items that can say which of two should come first.
template <class T>
class IComparable {
public:
    virtual ~IComparable() = default;
    // Positive when this item comes out before `other`, negative when after, 0 when
    // neither is preferred.
    virtual int CompareTo(const T& other) const = 0;
};

template <class T>
class IHeapItem : public IComparable<T> {
public:
    virtual int HeapIndex() const = 0;
    virtual void HeapIndex(int index) = 0;
};

template <class T>
class Heap {
public:
    explicit Heap(int maxHeapSize)
        : items(std::make_unique<T*[]>(static_cast<std::size_t>(maxHeapSize > 0 ? maxHeapSize : 0))),
          capacity_(maxHeapSize > 0 ? maxHeapSize : 0) {}

    // Outside the contract: more items than the capacity.
    void Add(T* item) {
        item->HeapIndex(currentItemCount);
        items[static_cast<std::size_t>(currentItemCount)] = item;
        SortUp(item);
        currentItemCount += 1;
    }

    // Outside the contract: an empty heap.
    T* RemoveFirst() {
        T* first = items[0];
        currentItemCount -= 1;
        items[0] = items[static_cast<std::size_t>(currentItemCount)];
        items[0]->HeapIndex(0);
        SortDown(items[0]);
        return first;
    }

    // The item's costs were lowered: it can only move towards the top.
    void UpdateItem(T* item) { SortUp(item); }

    int Count() const { return currentItemCount; }

    // Trusts the item's stored slot; a slot left behind by RemoveFirst still answers true
    // until it is reused.
    bool Contains(const T* item) const {
        int i = item->HeapIndex();
        if (i < 0 || i >= capacity_) return false;
        return items[static_cast<std::size_t>(i)] == item;
    }

    int Capacity() const { return capacity_; }

    void SortDown(T* item) {
        while (true) {
            int childIndexLeft = item->HeapIndex() * 2 + 1;
            int childIndexRight = childIndexLeft + 1;
            if (childIndexLeft >= currentItemCount) return;
            int swapIndex = childIndexLeft;
            if (childIndexRight < currentItemCount &&
                items[static_cast<std::size_t>(childIndexLeft)]->CompareTo(*items[static_cast<std::size_t>(childIndexRight)]) < 0)
                swapIndex = childIndexRight;
            if (item->CompareTo(*items[static_cast<std::size_t>(swapIndex)]) < 0)
                Swap(item, items[static_cast<std::size_t>(swapIndex)]);
            else
                return;
        }
    }

    void SortUp(T* item) {
        while (true) {
            int parentIndex = (item->HeapIndex() - 1) / 2;  // truncates: slot 0 is its own parent
            T* parentItem = items[static_cast<std::size_t>(parentIndex)];
            if (item->CompareTo(*parentItem) > 0)
                Swap(item, parentItem);
            else
                return;
        }
    }

    void Swap(T* itemA, T* itemB) {
        items[static_cast<std::size_t>(itemA->HeapIndex())] = itemB;
        items[static_cast<std::size_t>(itemB->HeapIndex())] = itemA;
        int itemAIndex = itemA->HeapIndex();
        itemA->HeapIndex(itemB->HeapIndex());
        itemB->HeapIndex(itemAIndex);
    }

    std::unique_ptr<T*[]> items;
    int currentItemCount = 0;

private:
    int capacity_ = 0;
};
