// record_show in a build without the encoders (TUK_RECORDING off): the
// request is refused before any work.

#include "app/record.h"

int record_show(const RecordSettings&) {
  record_refuse("--record: this build records no video");
  return RECORD_REFUSED_STATUS;
}
