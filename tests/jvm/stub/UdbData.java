// An old row class that has only a few of the fields the library sets: the
// missing ones are looked up once, reported, and skipped.
public class UdbData {
  public String appl_name;
  public String stats_time;
  public long agent_id;
}
