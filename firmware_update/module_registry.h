// Modules by name (compared with case), in the order their names first
// appeared; missing ones are made by the registry's factory.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "firmware_update/ref_counted.h"

namespace jorvekt {

template <class T>
class ModuleRegistry {
 public:
  using ModuleFactory = std::function<Ref<T>(const std::string& name)>;
  explicit ModuleRegistry(ModuleFactory factory) : factory_(std::move(factory)) {}

  // Null for an empty name; the registry keeps the reference.
  T* GetOrCreate(const std::string& name) {
    if (name.empty()) return nullptr;
    const auto it = byName_.find(name);
    if (it != byName_.end()) return it->second;
    Ref<T> module = factory_(name);
    if (!module) return nullptr;
    byName_.emplace(name, module.get());
    list_.push_back(module);
    return module.get();
  }
  T* Find(const std::string& name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
  }
  void RemoveAll() {
    byName_.clear();
    list_.clear();
  }
  std::size_t Count() const { return list_.size(); }
  T* At(std::size_t index) const { return index < list_.size() ? list_[index].get() : nullptr; }

 private:
  ModuleFactory factory_;
  std::map<std::string, T*> byName_;
  std::vector<Ref<T>> list_;
};

}  // namespace jorvekt
