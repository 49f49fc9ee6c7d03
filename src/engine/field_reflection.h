#pragma once
// Field tables for Behaviour::GetField and SetField. Inside a behaviour's class:
//
//   class Scene_Tree : public Scene_Base {
//    public:
//     bool isFullTree = false;
//     double deltaTime = 0;
//     FW_FIELDS(isFullTree, deltaTime)
//   };
//
// Values read and write as the scenario driver prints them: booleans true/false, integers in
// decimal, floats in shortest round-trip form, texts as they are, enumerations as their number,
// object and component references as the object's name (empty when gone), Vec2/Vec3 as "x,y(,z)",
// vectors of these joined with ",". Only scalar values and texts can be set.
#include <charconv>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math_types.h"
#include "engine/object.h"

namespace fw::engine::fields {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};

inline std::string Number(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
inline std::string Number(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

template <class T>
std::string Format(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return v;
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    return Number(v);
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(v);
  } else if constexpr (std::is_same_v<T, Vec2>) {
    return Number(v.x) + "," + Number(v.y);
  } else if constexpr (std::is_same_v<T, Vec3>) {
    return Number(v.x) + "," + Number(v.y) + "," + Number(v.z);
  } else if constexpr (IsRef<T>::value) {
    auto* p = v.get();
    if (!p) return "";
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(*p)>, GameObject>) return p->name;
    else return p->gameObject().name;
  } else if constexpr (std::is_pointer_v<T>) {
    if (!v) return "";
    if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, GameObject>) return v->name;
    else return v->removed() ? std::string() : v->gameObject().name;
  } else if constexpr (IsVector<T>::value) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      out += Format(v[i]);
    }
    return out;
  } else {
    static_assert(sizeof(T) == 0, "FW_FIELDS: this field type has no text form");
  }
}

template <class T>
bool Parse(const std::string& s, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (s != "true" && s != "false") return false;
    out = s == "true";
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    out = s;
    return true;
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> n{};
    if (!Parse(s, n)) return false;
    out = static_cast<T>(n);
    return true;
  } else if constexpr (std::is_arithmetic_v<T>) {
    T v{};
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty()) return false;
    out = v;
    return true;
  } else {
    return false;  // references, vectors and points are read-only here
  }
}

struct Entry {
  const char* name;
  // Type-erased access to one member of Owner.
  std::string (*get)(const void* owner, const void* member);
  bool (*set)(void* owner, const void* member, const std::string& value);
  const void* member;
};

template <class Owner, class T>
struct Access {
  static std::string Get(const void* owner, const void* member) {
    auto m = *static_cast<T Owner::* const*>(member);
    return Format(static_cast<const Owner*>(owner)->*m);
  }
  static bool Set(void* owner, const void* member, const std::string& value) {
    auto m = *static_cast<T Owner::* const*>(member);
    return Parse(value, static_cast<Owner*>(owner)->*m);
  }
};

// Holds a member pointer with a stable address for an Entry.
template <class Owner, class T, T Owner::*M>
struct MemberHolder {
  static constexpr T Owner::*value = M;
};

template <class Owner, class T, T Owner::*M>
Entry MakeEntry(const char* name) {
  return {name, &Access<Owner, T>::Get, &Access<Owner, T>::Set, &MemberHolder<Owner, T, M>::value};
}

template <class Owner>
bool GetFrom(const Owner& owner, const std::vector<Entry>& table, const std::string& name, std::string& out) {
  for (const Entry& e : table)
    if (name == e.name) {
      out = e.get(&owner, e.member);
      return true;
    }
  return false;
}

template <class Owner>
Behaviour::FieldSet SetIn(Owner& owner, const std::vector<Entry>& table, const std::string& name,
                          const std::string& value) {
  for (const Entry& e : table)
    if (name == e.name) return e.set(&owner, e.member, value) ? Behaviour::FieldSet::Done : Behaviour::FieldSet::BadValue;
  return Behaviour::FieldSet::NoSuchField;
}

}  // namespace fw::engine::fields

#define FW_FIELDS_PARENS ()
#define FW_FIELDS_EXPAND(...) FW_FIELDS_EXPAND3(FW_FIELDS_EXPAND3(FW_FIELDS_EXPAND3(FW_FIELDS_EXPAND3(__VA_ARGS__))))
#define FW_FIELDS_EXPAND3(...) FW_FIELDS_EXPAND2(FW_FIELDS_EXPAND2(FW_FIELDS_EXPAND2(FW_FIELDS_EXPAND2(__VA_ARGS__))))
#define FW_FIELDS_EXPAND2(...) FW_FIELDS_EXPAND1(FW_FIELDS_EXPAND1(FW_FIELDS_EXPAND1(FW_FIELDS_EXPAND1(__VA_ARGS__))))
#define FW_FIELDS_EXPAND1(...) __VA_ARGS__
#define FW_FIELDS_FOR_EACH(macro, ...) __VA_OPT__(FW_FIELDS_EXPAND(FW_FIELDS_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define FW_FIELDS_FOR_EACH_HELPER(macro, a1, ...) \
  macro(a1) __VA_OPT__(FW_FIELDS_FOR_EACH_AGAIN FW_FIELDS_PARENS(macro, __VA_ARGS__))
#define FW_FIELDS_FOR_EACH_AGAIN() FW_FIELDS_FOR_EACH_HELPER
#define FW_FIELDS_ENTRY(field) \
  ::fw::engine::fields::MakeEntry<FwSelf, decltype(FwSelf::field), &FwSelf::field>(#field),

// Declares GetField and SetField for the listed members of the enclosing behaviour class (up to
// 256 names). Put it in the class's public part. FW_FIELDS_AND(Base, ...) also answers with the
// fields of the base class Base for names not in the list.
#define FW_FIELDS(...) FW_FIELDS_AND(::fw::engine::Behaviour, __VA_ARGS__)
#define FW_FIELDS_AND(Base, ...)                                                                    \
  const std::vector<::fw::engine::fields::Entry>& FwFieldTable() const {                           \
    using FwSelf = std::remove_cvref_t<decltype(*this)>;                                            \
    static const std::vector<::fw::engine::fields::Entry> table{                                    \
        FW_FIELDS_FOR_EACH(FW_FIELDS_ENTRY, __VA_ARGS__)};                                          \
    return table;                                                                                   \
  }                                                                                                 \
  bool GetField(const std::string& name, std::string& out) const override {                        \
    return ::fw::engine::fields::GetFrom(*this, FwFieldTable(), name, out) || Base::GetField(name, out); \
  }                                                                                                 \
  FieldSet SetField(const std::string& name, const std::string& value) override {                  \
    const FieldSet r = ::fw::engine::fields::SetIn(*this, FwFieldTable(), name, value);            \
    return r != FieldSet::NoSuchField ? r : Base::SetField(name, value);                            \
  }
