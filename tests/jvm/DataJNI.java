// Test host: loads libdbprobe and calls its native method once per
// command-line argument, printing each status as "[rc=N]"; exits with the
// status of the last call.
public class DataJNI {
  static {
    System.loadLibrary("dbprobe");
  }

  public native int callSnapshot(String parms);

  public static void main(String[] args) {
    DataJNI host = new DataJNI();
    int rc = 0;
    for (String a : args) {
      rc = host.callSnapshot("<null>".equals(a) ? null : a);
      System.out.println("[rc=" + rc + "]");
      System.out.flush();
    }
    System.exit(rc & 0xff);
  }
}
