// Small COM helpers for the web view: a counted reference to a COM object,
// the reference counting of the shell's own COM objects, and a handler
// object that forwards its one method, Invoke, to a function.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <functional>
#include <utility>

namespace shell::win32 {

// Holds one reference to a COM object and releases it when it goes.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    ~ComRef() { reset(); }

    // Takes an extra reference to an object someone else holds.
    static ComRef share(T* object) {
        ComRef ref;
        ref.object_ = object;
        if (object != nullptr) object->AddRef();
        return ref;
    }

    void reset() {
        if (T* object = std::exchange(object_, nullptr)) object->Release();
    }
    // For an out parameter that hands over a reference.
    T** put() {
        reset();
        return &object_;
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

// The IUnknown part of a COM object of class `Derived` that implements
// `Interface`: one reference count, and the object deletes itself when the
// last reference goes. `Derived` makes ComObject a friend and keeps its
// destructor private.
template <class Derived, class Interface>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(Interface))) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = InterlockedDecrement(&references_);
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }

    // A new object with one reference, held by the returned ComRef.
    template <class... Args>
    static ComRef<Interface> make(Args&&... args) {
        ComRef<Interface> ref;
        *ref.put() = new Derived(std::forward<Args>(args)...);
        return ref;
    }

protected:
    ComObject() = default;
    ~ComObject() = default;

private:
    LONG references_ = 1;
};

// A handler object implementing `Interface`, whose Invoke (slot 3) calls a function.
template <class Interface, class... Args>
class ComHandler final : public ComObject<ComHandler<Interface, Args...>, Interface> {
public:
    using Function = std::function<HRESULT(Args...)>;

    explicit ComHandler(Function on_invoke) : on_invoke_(std::move(on_invoke)) {}

    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return on_invoke_(args...); }

private:
    friend class ComObject<ComHandler, Interface>;
    ~ComHandler() = default;

    Function on_invoke_;
};

}  // namespace shell::win32
