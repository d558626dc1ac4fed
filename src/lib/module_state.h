#pragma once
// What the modules' setup hooks create for their own screens (their services, their state),
// kept by type so a module needs no member of its own in Services. One object per type;
// destroyed in the reverse order of creation.
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <utility>
#include <vector>

namespace tdx {

class ModuleState {
public:
    ModuleState() = default;
    ModuleState(const ModuleState &) = delete;
    ModuleState &operator=(const ModuleState &) = delete;
    ~ModuleState()
    {
        while (!m_items.empty()) m_items.pop_back();
    }

    // Makes the module's object of type T; a second one of the same type replaces the first.
    template <typename T, typename... Args>
    T &emplace(Args &&...args)
    {
        auto value = std::make_shared<T>(std::forward<Args>(args)...);
        T &out = *value;
        std::erase_if(m_items, [](const Item &item) { return item.type == std::type_index(typeid(T)); });
        m_items.push_back({std::type_index(typeid(T)), std::move(value)});
        return out;
    }
    // The object of type T, or null when no setup made one.
    template <typename T>
    T *find() const
    {
        for (const Item &item : m_items)
            if (item.type == std::type_index(typeid(T))) return static_cast<T *>(item.value.get());
        return nullptr;
    }
    // The object of type T; a module that was never set up is a programming error.
    template <typename T>
    T &get() const
    {
        if (T *value = find<T>()) return *value;
        throw std::logic_error("module state not set up");
    }

private:
    struct Item {
        std::type_index type;
        std::shared_ptr<void> value;
    };
    std::vector<Item> m_items;
};

} // namespace tdx
