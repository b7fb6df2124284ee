// The field setters: the bypass trace while calls into Java are off, the
// Java field stores while they are on.
#include "jni/field_setters.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "base/diag.h"
#include "jni/java_calls.h"
#include "jni/jni_state.h"
#include "io/time_text.h"

namespace {

// Routine name carried by every trace and error report these setters make.
constexpr const char* kSetterRoutine = "snsetjni.c";
// Characters of a text its trace line shows before "...".
constexpr size_t kTracedTextChars = 39;

// The value of a 64-bit field given as its halves.
int64_t Join(uint32_t low, uint32_t high) {
  // The high half fills the upper 32 bits and the low half the lower ones: low 5, high 1 gives
  // 4294967301; a high half with its top bit set gives a negative value.
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

}  // namespace

void SetStringJ(const char* text, const char* name) {
  if (!JavaCallsOn()) {
    TraceF(6, kSetterRoutine, "Bypass JNI String Field %s", name);
    return;
  }
  if (DebugLevel() >= 9) {
    // A 45-character text is traced as its first 39 characters followed by "..."; texts of 39 or
    // fewer are shown whole.
    const bool cut = std::strlen(text) > kTracedTextChars;
    TraceF(9, kSetterRoutine, "String Field %s = %.*s%s", name, static_cast<int>(kTracedTextChars),
           text, cut ? "..." : "");
  }
  SetJavaString(name, text);
}

void doString_s(const char* text, const char* name) {
  const size_t len = std::strlen(text);
  // The buffer is replaced only when the text and its NUL do not fit: with stmtSize 10, a
  // 10-character text needs 11 bytes, so a 12-byte buffer replaces the old one, which reset frees.
  if (len + 1 > g_jni.stmtSize) {
    const size_t want = len + 2;
    g_jni.stmtBuffer.reset(new (std::nothrow) char[want]);
    if (g_jni.stmtBuffer == nullptr) {
      ReportErrorF(kSetterRoutine, "malloc(%d) failed", static_cast<int>(want));
      // Zero keeps the size consistent with the now-null buffer, so the next call tries to
      // allocate again; this field is left unset.
      g_jni.stmtSize = 0;
      ReportError("NULL Stmt buffer", kSetterRoutine);
      return;
    }
    g_jni.stmtSize = want;
  }
  std::memcpy(g_jni.stmtBuffer.get(), text, len + 1);
  SetStringJ(g_jni.stmtBuffer.get(), name);
}

void SetLongJ(uint32_t low, uint32_t high, const char* name) {
  if (!JavaCallsOn()) {
    TraceF(6, kSetterRoutine, "Bypass JNI Long Field %s", name);
    return;
  }
  const int64_t value = Join(low, high);
  if (DebugLevel() >= 9) TraceF(9, kSetterRoutine, "Long Field %s = %lld", name, static_cast<long long>(value));
  SetJavaLong(name, value);
}

void SetIntegerJ(int32_t value, const char* name) {
  if (!JavaCallsOn()) {
    TraceF(6, kSetterRoutine, "Bypass JNI Integer Field %s", name);
    return;
  }
  if (DebugLevel() >= 9) TraceF(9, kSetterRoutine, "Integer Field %s = %ld", name, static_cast<long>(value));
  SetJavaInt(name, value);
}

void SetShortJ(int16_t value, const char* name) {
  if (!JavaCallsOn()) {
    TraceF(6, kSetterRoutine, "Bypass JNI Short Field %s", name);
    return;
  }
  if (DebugLevel() >= 9) TraceF(9, kSetterRoutine, "Short Field %s = %hd", name, value);
  SetJavaShort(name, value);
}

void SetTimestampJ(const dxm_time& time, const char* name) {
  // The direct time store is used only when Java is on and no level-9 trace is wanted; otherwise
  // the formatted text goes through SetStringJ, which also traces the bypass when Java is off.
  if (JavaCallsOn() && DebugLevel() < 9) {
    SetJavaTime(name, time.seconds, time.microsec);
    return;
  }
  FmtTimestamp(g_jni.tsText, time.seconds, time.microsec);
  if (DebugLevel() >= 9) TraceF(9, kSetterRoutine, "dxm_timestamp(%s)", g_jni.tsText);
  SetStringJ(g_jni.tsText, name);
}

void SetSwitchesJ(const dxm_switch_list& switches) {
  // These times are written out whether or not calls into Java are on.
  FILE* out = g_jni.stream != nullptr ? g_jni.stream : stdout;
  // The six monitor switches; the timestamp switch that follows them is not set.
  for (int i = kSwUow; i <= kSwSort; ++i) {
    const dxm_time& t = switches.sw[i].switch_set_time;
    FmtTimestamp(g_jni.tsText, t.seconds, t.microsec);
    std::fputc(' ', out);
    std::fputs(g_jni.tsText, out);
  }
  SetIntegerJ(switches.node_number, "node_number");
}

void PutFieldText(FILE* stream, const char* text, char pad) {
  if (*text == '\0') {
    if (pad != ' ') std::fputc(pad, stream);
    return;
  }
  // The unsigned char pointer keeps bytes above 0x7f in the range isprint accepts.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p == ' ') {
      std::fputc(pad, stream);
    } else {
      std::fputc(std::isprint(*p) != 0 ? *p : '.', stream);
    }
  }
}
