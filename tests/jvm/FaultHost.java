// Test host whose Java side misbehaves while DBPROBE_JNI_ROWS=1:
//   -throw-create=T  CreateUdbRowOfType throws for record type T;
//   -throw-add=N     AddUdbRow throws for the N-th row of a call and later ones.
// Every other argument is one call of the library. After each call it prints
// "ROWS n" (rows accepted by AddUdbRow) and "[rc=N]"; setError prints
// "SETERROR text".
public class FaultHost extends DataExtern {
  private String throwCreate = "";
  private long throwAdd = Long.MAX_VALUE;
  private long offered;
  private long accepted;

  public UdbData CreateUdbRowOfType(String type) {
    if (type.equals(throwCreate)) throw new IllegalStateException("no rows of type " + type);
    return new UdbData();
  }

  public void AddUdbRow(UdbData row) {
    if (++offered >= throwAdd) throw new IllegalArgumentException("row " + offered + " refused");
    ++accepted;
  }

  public void setError(String text) {
    System.out.println("SETERROR " + text);
  }

  public static void main(String[] args) {
    FaultHost host = new FaultHost();
    int rc = 0;
    for (String a : args) {
      if (a.startsWith("-throw-create=")) {
        host.throwCreate = a.substring(14);
        continue;
      }
      if (a.startsWith("-throw-add=")) {
        host.throwAdd = Long.parseLong(a.substring(11));
        continue;
      }
      host.offered = host.accepted = 0;
      rc = host.callDbprobe(a);
      System.out.println("ROWS " + host.accepted);
      System.out.println("[rc=" + rc + "]");
      System.out.flush();
    }
    System.exit(rc & 0xff);
  }
}
