#pragma once
// gCResourceObject: the base of everything that loads from the resource file and lives in a
// resource pool (images, lists, texts, fonts, widgets, sounds, timers), found by name or id.

#include <cstdint>

#include "foundation/cmd_target.h"
#include "foundation/wide_string.h"

class gCResourceObject : public gCCmdTarget {
 public:
  gCResourceObject() = default;
  // `type_tag` is the four-character code of the records this class loads from.
  explicit gCResourceObject(int32_t type_tag) : type_tag_(type_tag) {}
  ~gCResourceObject() override = default;

  virtual float GetDefaultValue();

  int32_t GetId() const { return id_; }
  void SetId(int32_t id) { id_ = id; }
  int32_t GetTypeTag() const { return type_tag_; }
  // 1 once a resource pool holds the object.
  int32_t IsPooled() const { return pooled_; }
  void SetPooled(int32_t pooled) { pooled_ = pooled; }
  const gCString& GetName() const { return name_; }
  gResult SetName(const gCString& name) { return name_.Set(name); }
  // Carried and freed with the object; nothing in the framework gives it a meaning.
  const gCString& GetSecondText() const { return second_text_; }
  gResult SetSecondText(const gCString& text) { return second_text_.Set(text); }

 protected:
  int32_t id_ = 0;
  int32_t type_tag_ = 0;
  int32_t pooled_ = 0;
  gCString name_;
  gCString second_text_;
};
