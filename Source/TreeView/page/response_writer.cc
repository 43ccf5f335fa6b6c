#include "TreeView/page/response_writer.h"

#include "Automation/variant.h"

namespace arbora {

using automation::InvokeKind;
using automation::Status;
using automation::String;
using automation::StringView;
using automation::Variant;

ResponseWriter::ResponseWriter(automation::IDispatch* response) : response_(response) {
  // Without the interface (another host, or a simpler Response) every piece
  // goes through Write.
  auto bytes = automation::QueryAs<automation::IResponseBytes>(*response_);
  if (bytes.ok()) bytes_ = std::move(bytes).value();
}

Status ResponseWriter::Write(StringView text) {
  if (write_id_ == automation::kDispIdUnknown) {
    ARBORA_TRY_ASSIGN(write_id_, response_->GetIdOfName(u"Write"));
  }
  const Variant arg = Variant::Text(String(text));
  return response_->Invoke(write_id_, InvokeKind::kMethod, {&arg, 1}, nullptr);
}

}  // namespace arbora
