// Test host of the Java rows: implements the methods the library calls while
// DBPROBE_JNI_ROWS=1 (CreateUdbRowOfType, AddUdbRow, setError) and calls the
// library once per command-line argument. After each call it prints every row
// ("ROW <type>" and tab-separated name=value pairs of the fields set), each
// line of dxcsv.del ("DEL <line>") and the status ("[rc=N]").
// With "-count" as the first argument it prints, per call, only the number of
// rows, the nanoseconds the call took and the processor time of the calling
// thread in nanoseconds ("rows=N nanos=T cpu=C").
import java.io.IOException;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.lang.reflect.Field;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.IdentityHashMap;
import java.util.List;

public class RowHost extends DataExtern {
  private final boolean countOnly;
  private final IdentityHashMap<UdbData, String> types = new IdentityHashMap<>();
  private final List<String> rows = new ArrayList<>();
  private long rowCount;

  RowHost(boolean countOnly) {
    this.countOnly = countOnly;
  }

  public UdbData CreateUdbRowOfType(String type) {
    UdbData row = new UdbData();
    if (!countOnly) types.put(row, type);
    return row;
  }

  public void AddUdbRow(UdbData row) {
    ++rowCount;
    if (countOnly) return;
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
    boolean countOnly = args.length > 0 && args[0].equals("-count");
    RowHost host = new RowHost(countOnly);
    ThreadMXBean threads = ManagementFactory.getThreadMXBean();
    int rc = 0;
    for (int i = countOnly ? 1 : 0; i < args.length; ++i) {
      long start = System.nanoTime();
      long cpuStart = threads.getCurrentThreadCpuTime();
      rc = host.callDbprobe(args[i]);
      if (countOnly) {
        System.out.println("rows=" + host.rowCount + " nanos=" + (System.nanoTime() - start)
            + " cpu=" + (threads.getCurrentThreadCpuTime() - cpuStart));
        host.rowCount = 0;
        continue;
      }
      for (String row : host.rows) System.out.println(row);
      host.rows.clear();
      try {
        if (Files.exists(Paths.get("dxcsv.del"))) {
          for (String del : Files.readAllLines(Paths.get("dxcsv.del"), StandardCharsets.ISO_8859_1)) {
            System.out.println("DEL " + del);
          }
        }
      } catch (IOException e) {
        System.out.println("DEL unreadable: " + e);
      }
      System.out.println("[rc=" + rc + "]");
    }
    System.out.flush();
    System.exit(rc & 0xff);
  }
}
