// A small component-object layer for the kit's in-process servers and
// their clients: result codes, class and interface ids, the IUnknown /
// IDispatch / IClassFactory interfaces with their method order, variants
// and length-prefixed wide strings, per-thread initialisation, class
// registration in the registry stand-in (registry.h) and activation by
// class id through it, a client smart pointer, and the frame of a
// free-threaded server object.
//
// What it does not do:
// - No apartments and no marshaling: every object is called directly on the
//   caller's thread. The free-threaded marshaler is an identity objects
//   answer (IMarshal); it has no methods beyond IUnknown.
// - No late binding by name: IDispatch keeps its four methods for the
//   vtable order, and they answer E_NOTIMPL. No caller of the kit needs it,
//   and there is no type-library file.
// - Only in-process servers: a class is activated from the library named
//   by its InprocServer32 entry, loaded through dynload.h.
// - Variant conversions cover the types the kit uses: empty, null, 16-,
//   32- and 64-bit integers, double, text, boolean (-1 / 0) and
//   interfaces, to text, 32- and 64-bit integer and boolean.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace plat::com {

// ---- result codes -----------------------------------------------------------

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

constexpr HRESULT MakeResult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeResult(0x80004003u);
constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeResult(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057u);
constexpr HRESULT E_MODULE_NOT_FOUND = MakeResult(0x8007007Eu);  // the server library cannot be loaded
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeResult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeResult(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeResult(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = MakeResult(0x800401F0u);
constexpr HRESULT CO_E_ERRORINDLL = MakeResult(0x800401F9u);
constexpr HRESULT SELFREG_E_TYPELIB = MakeResult(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = MakeResult(0x80040201u);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeResult(0x80020005u);
constexpr HRESULT DISP_E_BADVARTYPE = MakeResult(0x80020008u);
constexpr HRESULT DISP_E_OVERFLOW = MakeResult(0x8002000Au);

constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

// ---- class and interface ids --------------------------------------------------

struct Guid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];

  friend constexpr bool operator==(const Guid& a, const Guid& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.data4[i] != b.data4[i]) return false;
    return true;
  }
};
static_assert(sizeof(Guid) == 16, "a class id is 16 bytes");
using IID = Guid;
using CLSID = Guid;

namespace detail {
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in either case.
constexpr bool ParseGuid(std::string_view text, Guid& out) {
  if (text.size() != 38 || text[0] != '{' || text[37] != '}') return false;
  if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return false;
  std::uint8_t bytes[16] = {};
  int n = 0;
  for (std::size_t i = 1; i < 37; ++i) {
    if (i == 9 || i == 14 || i == 19 || i == 24) continue;
    const int hi = HexDigit(text[i]);
    const int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
    ++i;
  }
  out.data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
  out.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  out.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) out.data4[i] = bytes[8 + i];
  return true;
}
}  // namespace detail

// A class or interface id from its braced text, at compile time.
consteval Guid MakeGuid(std::string_view text) {
  Guid g{};
  if (!detail::ParseGuid(text, g)) throw "malformed class id text";
  return g;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string GuidToString(const Guid& guid);
// The braced text in either case; false when it is not one.
bool GuidFromString(std::string_view text, Guid* guid);

// ---- variants and strings -----------------------------------------------------

using OLECHAR = char16_t;
using BSTR = OLECHAR*;  // length-prefixed wide text; nullptr is the empty text
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
  VT_I8 = 20,  // carries a pointer-sized handle on a 64-bit system
};

struct IUnknown;
struct IDispatch;

struct VARIANT {
  VARTYPE vt;
  std::uint16_t wReserved1;
  std::uint16_t wReserved2;
  std::uint16_t wReserved3;
  union {
    std::int32_t lVal;
    std::int16_t iVal;
    std::int64_t llVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
  };
};

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length);  // text may be nullptr: zero-filled
void SysFreeString(BSTR text);
std::uint32_t SysStringLen(BSTR text);

void VariantInit(VARIANT* v);
// Frees the text or releases the interface the variant holds; empty after.
HRESULT VariantClear(VARIANT* v);
// dest is cleared first; texts are duplicated, interfaces gain a reference.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts src to the type vt into dest (which may be src). Targets:
// VT_BSTR, VT_I4, VT_I8, VT_BOOL, and the source's own type. A boolean becomes
// the text "-1" or "0"; an empty variant the empty text, 0 or false; null
// and interfaces convert to nothing else (DISP_E_TYPEMISMATCH); numbers out
// of range give DISP_E_OVERFLOW. dest is unchanged on failure.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, std::uint16_t flags, VARTYPE vt);

// The one conversion between wide text and the 8-bit code page the kit
// stores (Windows-1252). Characters the code page lacks become '?'.
std::string AnsiFromWide(std::u16string_view wide);
std::u16string WideFromAnsi(std::string_view ansi);
BSTR BstrFromAnsi(std::string_view ansi);
std::string AnsiFromBstr(BSTR text);

// ---- interfaces -----------------------------------------------------------------
// Interfaces have no virtual destructor, so their methods fill the vtable
// from its first slot in declaration order. Each names its id as kIid.

struct IUnknown {
  static constexpr IID kIid = MakeGuid("{00000000-0000-0000-C000-000000000046}");
  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Late binding by name is not provided (see the top of this header).
struct IDispatch : IUnknown {
  static constexpr IID kIid = MakeGuid("{00020400-0000-0000-C000-000000000046}");
  virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
  virtual HRESULT GetTypeInfo(std::uint32_t index, std::uint32_t locale, void** typeInfo) = 0;
  virtual HRESULT GetIDsOfNames(const IID& iid, OLECHAR** names, std::uint32_t count, std::uint32_t locale,
                                std::int32_t* dispIds) = 0;
  virtual HRESULT Invoke(std::int32_t dispId, const IID& iid, std::uint32_t locale, std::uint16_t flags, void* params,
                         VARIANT* result, void* exceptionInfo, std::uint32_t* argumentError) = 0;

 protected:
  ~IDispatch() = default;
};

struct IClassFactory : IUnknown {
  static constexpr IID kIid = MakeGuid("{00000001-0000-0000-C000-000000000046}");
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
  virtual HRESULT LockServer(std::int32_t lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// The identity of the free-threaded marshaler.
struct IMarshal : IUnknown {
  static constexpr IID kIid = MakeGuid("{00000003-0000-0000-C000-000000000046}");

 protected:
  ~IMarshal() = default;
};

// ---- initialisation and activation ----------------------------------------------

enum : std::uint32_t { COINIT_MULTITHREADED = 0, COINIT_APARTMENTTHREADED = 2 };
enum : std::uint32_t {
  CLSCTX_INPROC_SERVER = 1,
  CLSCTX_INPROC_HANDLER = 2,
  CLSCTX_LOCAL_SERVER = 4,
  CLSCTX_REMOTE_SERVER = 16,
  CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
};

// Per-thread counts: the first call of a thread gives S_OK, later ones
// S_FALSE; each needs its uninitialise. The model is accepted and ignored.
HRESULT CoInitializeEx(void* reserved, std::uint32_t model);
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
HRESULT OleInitialize(void* reserved);
void OleUninitialize();

// The class object of a registered class: reads CLSID\{id}\InprocServer32
// below kClassesRoot, loads that library (dynload.h) and asks its
// DllGetClassObject. CO_E_NOTINITIALIZED on a thread that did not
// initialise; REGDB_E_CLASSNOTREG when the class is not registered or the
// context excludes in-process servers.
HRESULT CoGetClassObject(const CLSID& clsid, std::uint32_t context, void* serverInfo, const IID& iid, void** object);
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, std::uint32_t context, const IID& iid, void** object);
// In-process objects run once created: checks the pointer only.
HRESULT OleRun(IUnknown* object);
// Unloads the server libraries whose DllCanUnloadNow answers S_OK. Also
// done when the last initialised thread of the process uninitialises.
void CoFreeUnusedLibraries();

// Creates the free-threaded marshaler aggregated by outer; *marshaler is
// its inner (non-delegating) IUnknown, which answers IMarshal.
HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler);

namespace test_hooks {
// Makes every creation of the free-threaded marshaler fail with hr after
// the next `succeeding` ones; S_OK restores normal creation.
void FailFreeThreadedMarshaler(HRESULT hr, int succeeding = 0);
}  // namespace test_hooks

// ---- registration -------------------------------------------------------------------

// The keys of one class below kClassesRoot:
//   <progId> = description, \CLSID = {id}
//   <versionIndependentProgId> = description, \CLSID = {id}, \CurVer = progId
//   CLSID\{id} = description, \ProgID, \VersionIndependentProgID,
//     \Programmable, \InprocServer32 = serverPath (ThreadingModel),
//     \TypeLib = {typeLib}
struct ClassRegistration {
  CLSID clsid;
  std::string description;
  std::string progId;
  std::string versionIndependentProgId;
  std::string serverPath;
  std::string threadingModel;
  Guid typeLib;
};
HRESULT RegisterClassKeys(const ClassRegistration& reg);
// Deletes both ProgID keys and the class's key below CLSID.
HRESULT UnregisterClassKeys(const ClassRegistration& reg);
// The class has an InprocServer32 entry.
bool IsClassRegistered(const CLSID& clsid);

// TypeLib\{libId}\<major>.<minor> = helpString, \FLAGS = "0",
// \HELPDIR = helpDir, \<locale in hex>\win32 = path.
struct TypeLibRegistration {
  Guid libId;
  std::uint16_t major;
  std::uint16_t minor;
  std::uint32_t locale;
  std::string helpString;
  std::string path;
  std::string helpDir;
};
HRESULT RegisterTypeLibKeys(const TypeLibRegistration& reg);
HRESULT UnregisterTypeLibKeys(const Guid& libId, std::uint16_t major, std::uint16_t minor);
bool IsTypeLibRegistered(const Guid& libId, std::uint16_t major, std::uint16_t minor);

// ---- client side --------------------------------------------------------------------

// A failing result turned into an exception.
class ComError : public std::runtime_error {
 public:
  explicit ComError(HRESULT hr);
  HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};
// Throws ComError for a negative result; returns the result otherwise.
HRESULT ThrowIfFailed(HRESULT hr);

// Owns one reference to an interface.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference to p.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // For out-parameters: releases what is held and gives the slot.
  T** put() {
    reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  // Gives up the reference to the caller.
  T* detach() { return std::exchange(p_, nullptr); }

  // Creates the object as IUnknown, runs it, queries T and releases the
  // IUnknown.
  HRESULT CreateInstance(const CLSID& clsid, IUnknown* outer = nullptr, std::uint32_t context = CLSCTX_ALL) {
    reset();
    IUnknown* unknown = nullptr;
    HRESULT hr = CoCreateInstance(clsid, outer, context, IUnknown::kIid, reinterpret_cast<void**>(&unknown));
    if (Failed(hr)) return hr;
    hr = OleRun(unknown);
    if (Succeeded(hr)) hr = unknown->QueryInterface(T::kIid, put_void());
    unknown->Release();
    return hr;
  }
  template <class U>
  HRESULT As(ComPtr<U>* out) const {
    if (!p_) return E_POINTER;
    return p_->QueryInterface(U::kIid, out->put_void());
  }

 private:
  T* p_ = nullptr;
};

// A VARIANT that is cleared when it goes.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  explicit Variant(std::int32_t value);
  explicit Variant(std::string_view ansiText);  // VT_BSTR
  Variant(const Variant& o);
  Variant& operator=(const Variant& o);
  ~Variant() { VariantClear(&v_); }

  VARIANT* get() { return &v_; }
  const VARIANT& value() const { return v_; }
  VARTYPE type() const { return v_.vt; }
  // Converted as VariantChangeType does; ComError when it cannot be.
  std::int32_t AsInt32() const;
  std::string AsText() const;  // 8-bit code page

 private:
  VARIANT v_;
};

// ---- server side --------------------------------------------------------------------

// The lock count of one server library: live objects and LockServer locks.
class ServerModule {
 public:
  void Lock() { locks_.fetch_add(1); }
  void Unlock() { locks_.fetch_sub(1); }
  long LockCount() const { return locks_.load(); }
  HRESULT CanUnloadNow() const { return locks_.load() == 0 ? S_OK : S_FALSE; }

 private:
  std::atomic<long> locks_{0};
};

// The class object of one class: creates objects with create and keeps
// the module locked while LockServer says so. It lives as long as the
// library; its own references do not lock the module.
class ClassFactory final : public IClassFactory {
 public:
  using Creator = HRESULT (*)(IUnknown* outer, const IID& iid, void** object);
  ClassFactory(ServerModule& module, Creator create) : module_(module), create_(create) {}
  HRESULT QueryInterface(const IID& iid, void** object) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override;
  HRESULT LockServer(std::int32_t lock) override;

 private:
  ServerModule& module_;
  Creator create_;
};

// The frame of a free-threaded object with one dual interface: reference
// count, the interfaces it answers (its own, IDispatch, IUnknown, and
// IMarshal through the aggregated marshaler) and the module's lock count.
// Derived classes are created with CreateServerObject.
template <class Interface>
class FreeThreadedObject : public Interface {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == Interface::kIid || iid == IDispatch::kIid || iid == IUnknown::kIid) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    if (iid == IMarshal::kIid && marshaler_ != nullptr) return marshaler_->QueryInterface(iid, object);
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return references_.fetch_add(1) + 1; }
  ULONG Release() override {
    const ULONG left = references_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetTypeInfoCount(std::uint32_t* count) override {
    if (count) *count = 0;
    return E_NOTIMPL;
  }
  HRESULT GetTypeInfo(std::uint32_t, std::uint32_t, void** typeInfo) override {
    if (typeInfo) *typeInfo = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(const IID&, OLECHAR**, std::uint32_t, std::uint32_t, std::int32_t*) override { return E_NOTIMPL; }
  HRESULT Invoke(std::int32_t, const IID&, std::uint32_t, std::uint16_t, void*, VARIANT*, void*, std::uint32_t*) override {
    return E_NOTIMPL;
  }

 protected:
  explicit FreeThreadedObject(ServerModule& module) : module_(module) { module_.Lock(); }
  virtual ~FreeThreadedObject() {
    if (marshaler_ != nullptr) marshaler_->Release();
    module_.Unlock();
  }

 private:
  template <class T>
  friend HRESULT CreateServerObject(IUnknown* outer, const IID& iid, void** object, ServerModule& module);
  HRESULT FinalConstruct() {
    return CoCreateFreeThreadedMarshaler(static_cast<Interface*>(this), &marshaler_);
  }

  ServerModule& module_;
  std::atomic<ULONG> references_{0};
  IUnknown* marshaler_ = nullptr;
};

// Creates a T (constructed from the module), aggregates its marshaler and
// queries iid. Aggregation by an outer object is refused.
template <class T>
HRESULT CreateServerObject(IUnknown* outer, const IID& iid, void** object, ServerModule& module) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  T* created = nullptr;
  try {
    created = new T(module);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  created->AddRef();
  HRESULT hr = created->FinalConstruct();
  if (Succeeded(hr)) hr = created->QueryInterface(iid, object);
  created->Release();  // destroys the object when it failed
  return hr;
}

}  // namespace plat::com
