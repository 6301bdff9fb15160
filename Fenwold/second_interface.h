// A free-threaded object of the module that answers a second interface
// beside its class's own: one object and one reference count behind both.
#pragma once

#include "platform/com/com.h"

namespace fenwold {

// Where Second declares the same virtual methods as Main, one override here replaces both, and
// each of them forwards to Base. A call through a Second pointer therefore reaches the same count
// and the same dispatch code as a call through Main.
template <class Main, class Second>
class FreeThreadedObjectWith : public plat::com::FreeThreadedObject<Main>, public Second {
  using Base = plat::com::FreeThreadedObject<Main>;

 public:
  plat::com::HRESULT QueryInterface(const plat::com::IID& iid, void** object) override {
    // A null object and every other id go on to Base, which decides the answer. The cast to Second
    // is needed because its part of the object can lie at another address than this, and a void
    // pointer would lose that shift.
    if (object != nullptr && iid == Second::kIid) {
      *object = static_cast<Second*>(this);
      // The pointer handed out carries its own reference, which the caller has to release.
      AddRef();
      return plat::com::S_OK;
    }
    return Base::QueryInterface(iid, object);
  }
  plat::com::ULONG AddRef() override { return Base::AddRef(); }
  plat::com::ULONG Release() override { return Base::Release(); }
  plat::com::HRESULT GetTypeInfoCount(std::uint32_t* count) override { return Base::GetTypeInfoCount(count); }
  plat::com::HRESULT GetTypeInfo(std::uint32_t index, std::uint32_t locale, void** typeInfo) override {
    return Base::GetTypeInfo(index, locale, typeInfo);
  }
  plat::com::HRESULT GetIDsOfNames(const plat::com::IID& iid, plat::com::OLECHAR** names, std::uint32_t count,
                                   std::uint32_t locale, std::int32_t* ids) override {
    return Base::GetIDsOfNames(iid, names, count, locale, ids);
  }
  plat::com::HRESULT Invoke(std::int32_t id, const plat::com::IID& iid, std::uint32_t locale, std::uint16_t flags,
                            void* params, plat::com::VARIANT* result, void* exception,
                            std::uint32_t* argument) override {
    return Base::Invoke(id, iid, locale, flags, params, result, exception, argument);
  }

 protected:
  explicit FreeThreadedObjectWith(plat::com::ServerModule& module) : Base(module) {}
};

}  // namespace fenwold
