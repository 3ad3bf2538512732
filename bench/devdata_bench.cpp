// The status monitor hands devdata the printer's answers every few seconds:
// the PJL replies and the IEEE-1284 device id of a 5-tray printer (about
// 1,070 bytes) should be read into a record at 300 MB/s or more. Each
// reply token is looked up in the reply tables by the hash of its keys.
#include <benchmark/benchmark.h>

#include <string>

#include "devdata/devdata.h"
#include "record_owner.hpp"
#include "reply_tree.hpp"

namespace {

// What a 5-tray printer answers to the information query.
std::string FiveTrayReply() {
  std::string reply =
      "@PJL INFO CONFIG\r\nIN TRAYS [5 ENUMERATED]\r\n\tINTRAY1\r\n\tINTRAY2\r\n\tINTRAY3\r\n\tINTRAY4\r\n"
      "\tINTRAYMANUAL\r\nDUPLEX\r\nDISK\r\nMEMORY=131072\r\nVERSION [3 ENUMERATED]\r\n\tFIRMWARE=\"1.20\"\r\n"
      "\tZPDL=\"2.5\"\r\n\tMELV=\"4\"\r\n\f";
  const char *const trays[] = {"1", "2", "3", "4", "M"};
  const char *const sizes[] = {"A4", "LETTER", "A3", "LEGAL", "A4SRT"};
  for (int t = 0; t < 5; ++t) {
    const std::string tray = std::string("INTRAY") + trays[t];
    reply += "@PJL INQUIRE " + tray + "\r\n" + (t % 2 ? "LOCKED" : "UNLOCKED") + "\r\n\f";
    reply += "@PJL INQUIRE " + tray + "SIZE\r\n" + sizes[t] + "\r\n\f";
    reply += "@PJL INQUIRE " + tray + "MEDIA\r\nPLAIN\r\n\f";
    if (t < 4) reply += "@PJL INQUIRE " + tray + "QUANT\r\n" + std::to_string(t + 1) + "/5\r\n\f";
  }
  reply += "@PJL INFO OUTBINSTATUS\r\nUPPER=READY\r\n\f";
  // Answers no table row reads.
  reply += "@PJL INQUIRE RESOLUTION\r\n600\r\n\f@PJL INQUIRE COPIES\r\n1\r\n\f@PJL INQUIRE ECONOMODE\r\nOFF\r\n\f";
  return reply;
}

constexpr const char *kDeviceId =
    "MFG:Kestro;CMD:PJL,MELV;MDL:Kestro Alpha;CLS:PRINTER;DES:Kestro Alpha page printer;"
    "STS:40800/10001,1,SC;RIJ:5/1;";

void ReadFiveTrayRepliesAndDeviceId(benchmark::State &state) {
  const std::string reply = FiveTrayReply();
  devdata_test::ReplyTree tree;
  tree.pjl(reply).device_id(kDeviceId);
  for (auto _ : state) {
    devdata_test::OwnedRecord record;
    if (PatSetCentroDataTo(tree.node(), 0, record.info(), 2) != 1) state.SkipWithError("the replies were refused");
    benchmark::DoNotOptimize(record->cTrayInfo);
  }
  const auto bytes = static_cast<int64_t>(reply.size() + std::char_traits<char>::length(kDeviceId));
  state.counters["reply_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(ReadFiveTrayRepliesAndDeviceId);

}  // namespace
