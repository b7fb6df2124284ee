// Test host of the Java rows: implements the methods the library calls while
// DBPROBE_JNI_ROWS=1 (CreateUdbRowOfType, AddUdbRow, setError) and calls the
// library once per command-line argument. After each call it prints every row
// ("ROW <type>" and tab-separated name=value pairs of the fields set), each
// line of dxcsv.del ("DEL <line>") and the status ("[rc=N]").
// With "-count" as the first argument it prints only the number of rows and
// the nanoseconds the calls took ("rows=N nanos=T").
import java.io.IOException;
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
    int rc = 0;
    long nanos = 0;
    for (int i = countOnly ? 1 : 0; i < args.length; ++i) {
      long start = System.nanoTime();
      rc = host.callDbprobe(args[i]);
      nanos += System.nanoTime() - start;
      if (countOnly) continue;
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
    if (countOnly) System.out.println("rows=" + host.rowCount + " nanos=" + nanos);
    System.out.flush();
    System.exit(rc & 0xff);
  }
}
