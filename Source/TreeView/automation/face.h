#pragma once

// Faces: the Automation objects through which scripts reach the model's
// nodes and collections. A face owns its model object; the model object
// keeps a plain pointer back to its face while the face lives, so asking
// twice for the face of one node gives the same object (one identity per
// node, as scripts and script engines expect), and a face is made only for
// the objects a script actually touches.

#include "Automation/ref.h"
#include "Automation/unknown.h"

namespace arbora {

// REQUIRES: Face is constructible from Ref<Model> and calls
// ReleaseSlot(slot) in its destructor; `slot` is the model's face pointer.
template <class Face, class Model>
Ref<Face> FaceOf(Model& model, automation::IUnknown*& slot) {
  if (slot) return Ref<Face>(static_cast<Face*>(slot));
  auto face = automation::MakeRef<Face>(Ref<Model>(&model));
  slot = static_cast<automation::IUnknown*>(face.get());
  return face;
}

}  // namespace arbora
