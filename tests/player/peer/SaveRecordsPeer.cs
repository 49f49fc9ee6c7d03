// The peer of our save-file codec: the six save records as .NET classes, written and read with the
// real BinaryFormatter. Built by the peer test as Assembly-CSharp.exe, so the library name in the
// streams is the one earlier installations wrote.
//
//   mono Assembly-CSharp.exe write DIR   writes DIR/<case>.bin for every case
//   mono Assembly-CSharp.exe check DIR   reads DIR/<case>.ours.bin (written by our codec) and
//                                        compares every field with the case; prints one line per
//                                        case ("OK <case>" or "MISMATCH <case> ..."), exits 1 on
//                                        any mismatch or missing file
//
// The cases must stay in step with the table in nrbf_mono_peer_test.cpp.
using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable]
public class LocalPlayerData {
  public long id;
  public string cs_code;
  public long gold;
  public long leaf;
  public string platformId;
  public string nickname;
}

[Serializable]
public class LocalShopData {
  public int makepuff;
  public int automerge;
  public int treelevel;
  public int basketcap;
  public int poopspeed;
  public int poopofftime;
  public int heartprobability;
  public int leafprobability;
  public int reduceblockdamage;
  public int reduceplanedamage;
  public int reducebirddamage;
  public int plusheart;
  public float deltaAutoMergeTime;
}

[Serializable]
public class LocalBasketData {
  public string basketpuff_str;
  public int highestpufflevel;
}

[Serializable]
public class LocalAdventureData {
  public double highestdistance;
  public long totalmadepuff;
  public int treepuffcount;
  public bool[] mybookinfo;
}

[Serializable]
public class LocalAdsData {
  public int freeAdCount;
  public string lastFreeFabricBoxTime;
  public string lastFreePaperBoxTime;
  public string lastWatchAdTime;
}

[Serializable]
public class FernwickPlayerData {
  public long id;
  public string cs_code;
  public long gold;
  public long leaf;
  public string platformId;
  public string nickname;
  public int makepuff;
  public int automerge;
  public int treelevel;
  public int basketcap;
  public int poopspeed;
  public int poopofftime;
  public int heartprobability;
  public int leafprobability;
  public int reduceblockdamage;
  public int reduceplanedamage;
  public int reducebirddamage;
  public int plusheart;
  public float deltaAutoMergeTime;
  public string basketpuff_str;
  public int highestpufflevel;
  public double highestdistance;
  public long totalmadepuff;
  public int treepuffcount;
  public bool[] mybookinfo;
  public int freeAdCount;
  public string lastFreeFabricBoxTime;
  public string lastFreePaperBoxTime;
  public string lastWatchAdTime;
}

public static class SaveRecordsPeer {
  class Case {
    public string Name;
    public object Value;
    public bool OursToo;  // our codec can express it, so `check` expects our file of it
    public Case(string name, object value, bool oursToo) { Name = name; Value = value; OursToo = oursToo; }
  }

  const string Korean = "\uD478\uD504";                             // 푸프
  const string Mixed = "\uAC00\uB098\uB2E4abc\U0001F331";          // 가나다abc and a seedling beyond the basic plane

  // A text built at run time is its own object; only the empty text is one shared instance.
  static string Fresh(string s) { return s == null ? null : new string(s.ToCharArray()); }

  static string Repeat(string s, int n) {
    var sb = new StringBuilder();
    for (int i = 0; i < n; ++i) sb.Append(s);
    return sb.ToString();
  }

  delegate bool Entry(int i);
  static bool[] Book(int length, Entry entry) {
    var b = new bool[length];
    for (int i = 0; i < length; ++i) b[i] = entry(i);
    return b;
  }

  static List<Case> Cases() {
    var cases = new List<Case>();

    var p = new LocalPlayerData();
    p.id = 123456789012L; p.cs_code = Fresh("AB12-CD34"); p.gold = 1500; p.leaf = 30;
    p.platformId = Fresh("g09876543210"); p.nickname = Fresh(Korean);
    cases.Add(new Case("LocalPlayerData_typical", p, true));
    p = new LocalPlayerData();
    p.id = long.MinValue; p.cs_code = null; p.gold = long.MaxValue; p.leaf = -1; p.platformId = "";
    p.nickname = Repeat(Mixed, 40);
    cases.Add(new Case("LocalPlayerData_extreme", p, true));
    cases.Add(new Case("LocalPlayerData_zero", new LocalPlayerData(), true));
    p = new LocalPlayerData();
    p.id = 1; p.cs_code = Fresh("twin"); p.gold = 2; p.leaf = 3; p.platformId = p.cs_code; p.nickname = "";
    cases.Add(new Case("LocalPlayerData_shared", p, true));

    var s = new LocalShopData();
    s.makepuff = 1; s.automerge = 2; s.treelevel = 3; s.basketcap = 4; s.poopspeed = 5; s.poopofftime = 6;
    s.heartprobability = 7; s.leafprobability = 8; s.reduceblockdamage = 9; s.reduceplanedamage = 10;
    s.reducebirddamage = 11; s.plusheart = 12; s.deltaAutoMergeTime = 12.5f;
    cases.Add(new Case("LocalShopData_typical", s, true));
    s = new LocalShopData();
    s.makepuff = int.MinValue; s.automerge = int.MaxValue; s.treelevel = 0; s.basketcap = -1; s.poopspeed = 100;
    s.poopofftime = 65536; s.heartprobability = 7; s.leafprobability = 8; s.reduceblockdamage = 9;
    s.reduceplanedamage = 10; s.reducebirddamage = 11; s.plusheart = 12; s.deltaAutoMergeTime = float.MaxValue;
    cases.Add(new Case("LocalShopData_extreme", s, true));
    s = new LocalShopData();
    s.makepuff = 1; s.automerge = 1; s.treelevel = 1; s.basketcap = 1; s.poopspeed = 1; s.poopofftime = 1;
    s.heartprobability = 1; s.leafprobability = 1; s.reduceblockdamage = 1; s.reduceplanedamage = 1;
    s.reducebirddamage = 1; s.plusheart = 1; s.deltaAutoMergeTime = float.Epsilon;
    cases.Add(new Case("LocalShopData_tiny", s, true));

    var b = new LocalBasketData();
    b.basketpuff_str = Fresh("3,WORKING,0:5,RECOVER,12.5:"); b.highestpufflevel = 5;
    cases.Add(new Case("LocalBasketData_typical", b, true));
    b = new LocalBasketData();
    b.basketpuff_str = null; b.highestpufflevel = 1;
    cases.Add(new Case("LocalBasketData_empty", b, true));
    b = new LocalBasketData();
    b.basketpuff_str = Repeat("12,WORKING,0:7,RECOVER,1.234568:", 100); b.highestpufflevel = int.MaxValue;
    cases.Add(new Case("LocalBasketData_long", b, true));
    b = new LocalBasketData();
    b.basketpuff_str = ""; b.highestpufflevel = 0;
    cases.Add(new Case("LocalBasketData_emptytext", b, true));

    var a = new LocalAdventureData();
    a.highestdistance = 1234.5678; a.totalmadepuff = 42; a.treepuffcount = 3;
    a.mybookinfo = Book(80, i => i % 3 == 0);
    cases.Add(new Case("LocalAdventureData_typical", a, true));
    a = new LocalAdventureData();
    a.highestdistance = double.MinValue; a.totalmadepuff = long.MinValue; a.treepuffcount = int.MaxValue;
    a.mybookinfo = Book(80, i => true);
    cases.Add(new Case("LocalAdventureData_extreme", a, true));
    a = new LocalAdventureData();
    a.highestdistance = double.Epsilon; a.totalmadepuff = long.MaxValue; a.treepuffcount = int.MinValue;
    a.mybookinfo = Book(80, i => (i * 7) % 5 < 2);
    cases.Add(new Case("LocalAdventureData_tiny", a, true));
    a = new LocalAdventureData();
    a.highestdistance = double.PositiveInfinity; a.totalmadepuff = 0; a.treepuffcount = 0;
    a.mybookinfo = new bool[80];
    cases.Add(new Case("LocalAdventureData_infinite", a, true));
    a = new LocalAdventureData();
    a.highestdistance = 1; a.totalmadepuff = 2; a.treepuffcount = 3; a.mybookinfo = null;
    cases.Add(new Case("LocalAdventureData_nullbook", a, false));
    a = new LocalAdventureData();
    a.highestdistance = 1; a.totalmadepuff = 2; a.treepuffcount = 3; a.mybookinfo = Book(10, i => true);
    cases.Add(new Case("LocalAdventureData_shortbook", a, false));
    a = new LocalAdventureData();
    a.highestdistance = 1; a.totalmadepuff = 2; a.treepuffcount = 3; a.mybookinfo = Book(100, i => i % 2 == 0);
    cases.Add(new Case("LocalAdventureData_longbook", a, false));

    var d = new LocalAdsData();
    d.freeAdCount = 2; d.lastFreeFabricBoxTime = Fresh("636188256000000000");
    d.lastFreePaperBoxTime = Fresh("636500000000000000"); d.lastWatchAdTime = Fresh("636600000000000000");
    cases.Add(new Case("LocalAdsData_typical", d, true));
    cases.Add(new Case("LocalAdsData_zero", new LocalAdsData(), true));
    d = new LocalAdsData();
    d.freeAdCount = int.MinValue; d.lastFreeFabricBoxTime = ""; d.lastFreePaperBoxTime = ""; d.lastWatchAdTime = "";
    cases.Add(new Case("LocalAdsData_empties", d, true));
    d = new LocalAdsData();
    d.freeAdCount = int.MaxValue; d.lastFreeFabricBoxTime = Fresh("636188256000000000");
    d.lastFreePaperBoxTime = d.lastFreeFabricBoxTime; d.lastWatchAdTime = d.lastFreeFabricBoxTime;
    cases.Add(new Case("LocalAdsData_shared", d, true));

    var f = new FernwickPlayerData();
    f.id = 9001; f.cs_code = Fresh("CS-7"); f.gold = 123456789012345L; f.leaf = 77; f.platformId = Fresh("g1234");
    f.nickname = Fresh(Korean); f.makepuff = 2; f.automerge = 3; f.treelevel = 4; f.basketcap = 5; f.poopspeed = 6;
    f.poopofftime = 7; f.heartprobability = 8; f.leafprobability = 9; f.reduceblockdamage = 10;
    f.reduceplanedamage = 11; f.reducebirddamage = 12; f.plusheart = 13; f.deltaAutoMergeTime = 42.25f;
    f.basketpuff_str = Fresh("3,WORKING,0:5,RECOVER,12.5:"); f.highestpufflevel = 14; f.highestdistance = 1234.5;
    f.totalmadepuff = 555; f.treepuffcount = 2; f.mybookinfo = Book(80, i => i % 3 == 0); f.freeAdCount = 4;
    f.lastFreeFabricBoxTime = Fresh("636500000000000000"); f.lastFreePaperBoxTime = Fresh("636188256000000000");
    f.lastWatchAdTime = Fresh("636188256000000000");
    cases.Add(new Case("FernwickPlayerData_typical", f, true));
    f = new FernwickPlayerData();
    f.id = long.MinValue; f.cs_code = ""; f.gold = long.MaxValue; f.leaf = long.MinValue; f.platformId = Fresh("p");
    f.nickname = ""; f.makepuff = int.MinValue; f.automerge = int.MaxValue; f.treelevel = 0; f.basketcap = -1;
    f.poopspeed = 1; f.poopofftime = 1; f.heartprobability = 1; f.leafprobability = 1; f.reduceblockdamage = 1;
    f.reduceplanedamage = 1; f.reducebirddamage = 1; f.plusheart = 1; f.deltaAutoMergeTime = -float.MaxValue;
    f.basketpuff_str = Fresh("b"); f.highestpufflevel = int.MaxValue; f.highestdistance = double.Epsilon;
    f.totalmadepuff = long.MaxValue; f.treepuffcount = int.MinValue; f.mybookinfo = Book(80, i => i >= 40);
    f.freeAdCount = -7; f.lastFreeFabricBoxTime = ""; f.lastFreePaperBoxTime = null; f.lastWatchAdTime = Fresh(Mixed);
    cases.Add(new Case("FernwickPlayerData_extreme", f, true));
    f = new FernwickPlayerData();
    f.mybookinfo = new bool[80];
    cases.Add(new Case("FernwickPlayerData_zero", f, true));
    return cases;
  }

  static string Show(object v) {
    if (v == null) return "null";
    var s = v as string;
    if (s != null) return "\"" + (s.Length > 40 ? s.Substring(0, 40) + "...(" + s.Length + " chars)" : s) + "\"";
    var arr = v as bool[];
    if (arr != null) {
      var sb = new StringBuilder("bool[" + arr.Length + "] ");
      foreach (bool x in arr) sb.Append(x ? '1' : '0');
      return sb.ToString();
    }
    if (v is float) return ((float)v).ToString("R") + "f";
    if (v is double) return ((double)v).ToString("R");
    return v.ToString();
  }

  static bool Same(object x, object y) {
    if (x == null || y == null) return x == null && y == null;
    if (x is float) return BitConverter.ToInt32(BitConverter.GetBytes((float)x), 0) ==
                           BitConverter.ToInt32(BitConverter.GetBytes((float)y), 0);
    if (x is double) return BitConverter.DoubleToInt64Bits((double)x) == BitConverter.DoubleToInt64Bits((double)y);
    var a = x as bool[];
    if (a != null) {
      var b = y as bool[];
      if (b == null || a.Length != b.Length) return false;
      for (int i = 0; i < a.Length; ++i) if (a[i] != b[i]) return false;
      return true;
    }
    if (x is string) return string.Equals((string)x, y as string, StringComparison.Ordinal);
    return x.Equals(y);
  }

  static int Write(string dir) {
    foreach (var c in Cases()) {
      using (var stream = File.Create(Path.Combine(dir, c.Name + ".bin"))) new BinaryFormatter().Serialize(stream, c.Value);
    }
    Console.WriteLine("WROTE " + Cases().Count);
    return 0;
  }

  static int Check(string dir) {
    int bad = 0;
    foreach (var c in Cases()) {
      if (!c.OursToo) continue;
      string path = Path.Combine(dir, c.Name + ".ours.bin");
      if (!File.Exists(path)) {
        Console.WriteLine("MISSING " + c.Name);
        ++bad;
        continue;
      }
      object got;
      try {
        using (var stream = File.OpenRead(path)) got = new BinaryFormatter().Deserialize(stream);
      } catch (Exception e) {
        Console.WriteLine("MISMATCH " + c.Name + " unreadable: " + e.GetType().Name + ": " + e.Message);
        ++bad;
        continue;
      }
      if (got == null || got.GetType() != c.Value.GetType()) {
        Console.WriteLine("MISMATCH " + c.Name + " type " + (got == null ? "null" : got.GetType().FullName));
        ++bad;
        continue;
      }
      var diffs = new List<string>();
      foreach (FieldInfo field in c.Value.GetType().GetFields(BindingFlags.Public | BindingFlags.Instance)) {
        object want = field.GetValue(c.Value), have = field.GetValue(got);
        if (!Same(want, have)) diffs.Add(field.Name + ": expected " + Show(want) + ", got " + Show(have));
      }
      if (diffs.Count == 0) {
        Console.WriteLine("OK " + c.Name);
      } else {
        Console.WriteLine("MISMATCH " + c.Name + " " + string.Join("; ", diffs.ToArray()));
        ++bad;
      }
    }
    return bad == 0 ? 0 : 1;
  }

  public static int Main(string[] args) {
    if (args.Length != 2 || (args[0] != "write" && args[0] != "check")) {
      Console.Error.WriteLine("usage: Assembly-CSharp.exe write|check DIR");
      return 2;
    }
    return args[0] == "write" ? Write(args[1]) : Check(args[1]);
  }
}
