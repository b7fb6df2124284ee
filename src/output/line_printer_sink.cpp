/*
 * Passes each record to the line printer with its record number and its count within its type, and
 * returns false once the output has failed.
 */
#include "output/line_printer_sink.h"

#include "output/line_printer.h"
#include "output/out_file.h"

bool LinePrinterSink::TakeRecord(const RecordDesc*, RecordView record, const RecordPlace& place) {
  PrintPosition position;
  position.recordNumber = place.number;
  position.countOfType = place.typeCount;
  LinePrtEventRec(out_, record.data, position);
  return !OutputFailed();
}
