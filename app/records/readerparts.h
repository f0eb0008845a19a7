#pragma once
// Handing on the tool recordings an infrared reader holds, as its memory is
// read or its stored image loaded: each becomes the record in hand (its
// blocks, model, record size 8 and, for ЛОФ-И2, its start), numbered by its
// own byte 7, and goes to the nested record dialog of its part kind (ЛОФ-И
// 5, ЛОФ-И2 6), whole or, when it holds several recordings and the user
// says so, part by part. The nested dialogs take the record as one from a
// file: they propose its name from the tool's number without asking the
// port for one.

#include <span>

#include "records/readerrecordings.h"
#include "records/recordhost.h"

void HandOnReaderRecording(std::span<const uint8_t> memory, const ReaderRecording& recording,
                           RecordHost& host);
