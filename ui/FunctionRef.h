#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace ui {

// A non-owning reference to a callable: a hand-off passes its report without allocating.
template <class Signature>
class FunctionRef;

// What a FunctionRef of R(Args...) may refer to: a callable of that signature that is not such a
// FunctionRef itself, which is copied instead.
template <class F, class Ref, class R, class... Args>
concept Referable =
    !std::is_same_v<std::remove_cvref_t<F>, Ref> && std::is_invocable_r_v<R, F&, Args...>;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  // Implicit, to be used like a plain callable; the constraint keeps copies and moves out.
  template <Referable<FunctionRef, R, Args...> F>
  FunctionRef(F&& f)  // NOLINT(google-explicit-constructor,bugprone-forwarding-reference-overload)
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* object, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

}  // namespace ui
