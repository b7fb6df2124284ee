// Test host of the allocation fault test in a JVM: with the fault injector
// (libdbprobe_alloc_fault_jvm.so) preloaded, it makes one call of the library
// with the Java rows on (DBPROBE_JNI_ROWS=1) while allocation FAIL_AT of the
// form FORM ("nothrow" or "throwing") fails:
//   java AllocFaultHost INJECTOR_PATH FAIL_AT FORM PARMS
// It prints every row ("ROW <type>" and the fields set), each line of
// dxcsv.del ("DEL <line>"), the allocations counted ("ALLOCATIONS n"), a Java
// exception the call left pending ("EXCEPTION ...") and the status ("[rc=N]").
import java.io.IOException;
import java.lang.reflect.Field;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.IdentityHashMap;
import java.util.List;

public class AllocFaultHost extends DataExtern {
  private final IdentityHashMap<UdbData, String> types = new IdentityHashMap<>();
  private final List<String> rows = new ArrayList<>();

  static native void arm(long failAt, boolean throwing);

  static native long disarm();

  public UdbData CreateUdbRowOfType(String type) {
    UdbData row = new UdbData();
    types.put(row, type);
    return row;
  }

  public void AddUdbRow(UdbData row) {
    StringBuilder line = new StringBuilder("ROW ").append(types.remove(row));
    try {
      for (Field f : UdbData.class.getFields()) {
        Object value = f.get(row);
        if (value != null) line.append('\t').append(f.getName()).append('=').append(value);
      }
    } catch (IllegalAccessException e) {
      throw new RuntimeException(e);
    }
    rows.add(line.toString());
  }

  public void setError(String text) {
    System.out.println("SETERROR " + text);
  }

  public static void main(String[] args) {
    System.load(args[0]);  // the preloaded injector: its natives
    AllocFaultHost host = new AllocFaultHost();
    int rc = -1;
    arm(Long.parseLong(args[1]), args[2].equals("throwing"));
    try {
      rc = host.callDbprobe(args[3]);
    } catch (Throwable t) {
      disarm();
      System.out.println("EXCEPTION " + t);
    }
    long allocations = disarm();
    for (String row : host.rows) System.out.println(row);
    try {
      if (Files.exists(Paths.get("dxcsv.del"))) {
        for (String del : Files.readAllLines(Paths.get("dxcsv.del"), StandardCharsets.ISO_8859_1)) {
          System.out.println("DEL " + del);
        }
      }
    } catch (IOException e) {
      System.out.println("DEL unreadable: " + e);
    }
    System.out.println("ALLOCATIONS " + allocations);
    System.out.println("[rc=" + rc + "]");
    System.out.flush();
    System.exit(0);
  }
}
