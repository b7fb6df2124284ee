// Test host: loads libdbprobe and calls its native method once per
// command-line argument, printing each status as "[rc=N]"; exits with the
// status of the last call.
public class DataExtern {
  static {
    System.loadLibrary("dbprobe");
  }

  public native int callDbprobe(String parms);

  public static void main(String[] args) {
    DataExtern host = new DataExtern();
    int rc = 0;
    for (String a : args) {
      rc = host.callDbprobe("<null>".equals(a) ? null : a);
      System.out.println("[rc=" + rc + "]");
      System.out.flush();
    }
    System.exit(rc & 0xff);
  }
}
